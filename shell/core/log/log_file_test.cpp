/*
 * Runs RotatingLogFile on real files and compares their whole content after each flush. The cases
 * sit on both sides of the size limit, continue the file of an earlier object and put a directory
 * in the file's place.
 */
#include "shell/core/log/log_file.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace benthorix::shell::log {
namespace {

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Naming the folder after the running test keeps the tests out of each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("benthorix-log-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    // The logs folder is not created here, so the first flush has to make it.
    path_ = dir_ / "logs" / "Benthorix.log";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
  std::filesystem::path path_;
};

TEST_F(LogFileTest, RotatesOnlyANonEmptyFileThatWouldPassTheLimit) {
  struct Case {
    std::string_view name;
    std::string before;  // written first, in one flush
    std::string flush;   // then this flush
    std::string after;   // the file's content afterwards
  };
  // With the default limit of 40000, 39990 + 10 just fits, while 39990 + 11 = 40001 replaces the
  // file.
  const std::string big(39990, 'a');
  const std::string huge(50000, 'h');
  const Case cases[] = {
      {"fits exactly", big, std::string(10, 'b'), big + std::string(10, 'b')},
      {"one byte over starts anew", big, std::string(11, 'c'), std::string(11, 'c')},
      {"empty file takes any flush whole", "", huge, huge},
      {"oversized flush into non-empty file", "x", huge, huge},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_);
    RotatingLogFile file(path_);
    if (!c.before.empty()) {
      ASSERT_TRUE(file.flush(c.before)) << c.name;
    }
    ASSERT_TRUE(file.flush(c.flush)) << c.name;
    EXPECT_EQ(contents(), c.after) << c.name;
  }
}

TEST_F(LogFileTest, AppendsToTheFileOfAnEarlierRunAndCountsItsSize) {
  {
    RotatingLogFile first(path_, 100);
    ASSERT_TRUE(first.flush(std::string(60, 'a')));
  }
  // The 60 bytes on disk plus 40 reach the limit of 100 exactly, and one more byte rotates. Had
  // the earlier 60 not been counted, the "c" would make only 41 and be appended.
  RotatingLogFile second(path_, 100);
  ASSERT_TRUE(second.flush(std::string(40, 'b')));
  EXPECT_EQ(contents(), std::string(60, 'a') + std::string(40, 'b'));
  ASSERT_TRUE(second.flush("c"));
  EXPECT_EQ(contents(), "c");
}

TEST_F(LogFileTest, UnopenableFileIsAnError) {
  std::filesystem::create_directories(path_);  // a directory where the file should be
  RotatingLogFile file(path_);
  const auto written = file.flush("line\n");
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("cannot open log file"), std::string::npos);
}

}  // namespace
}  // namespace benthorix::shell::log
