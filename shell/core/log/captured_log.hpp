#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "shell/core/log/logger.hpp"

namespace benthorix::shell::log::testing {

// Collects the log lines written while it lives (tests only): installs a logger writing to memory
// and removes it again.
class CapturedLog {
 public:
  CapturedLog() : stream_(open_memstream(&text_, &size_)) {
    install_logger(std::make_shared<Logger>(LogLevel::Info, stream_, std::nullopt));
  }
  ~CapturedLog() {
    install_logger(nullptr);
    std::fclose(stream_);
    std::free(text_);
  }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::string text() {
    std::fflush(stream_);
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};

}  // namespace benthorix::shell::log::testing
