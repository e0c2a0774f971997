#!/usr/bin/env bash
# Checks packages.txt against the sources: every header the code includes from outside the C and
# C++ libraries comes from a listed package (not only from a dependency of one), and every listed
# -dev package provides a header that the code includes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
mapfile -t listed < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
# A set, not a pipe into grep -q: with pipefail, grep leaving early fails the writer now and then.
declare -A is_listed
for package in "${listed[@]}"; do is_listed[$package]=1; done
# What build-essential brings: the compiler's own headers and the C library's.
base_packages=" libstdc++-12-dev libc6-dev linux-libc-dev libgcc-12-dev "
# -dev packages that the build links by flag alone: the fuzz build's sanitizer and libFuzzer runtimes.
linked_only=" libclang-rt-16-dev "

mapfile -t headers < <(grep -rhoE '^\s*#\s*include\s*<[^>]+>' --include='*.cpp' --include='*.hpp' \
  "$root/engine" "$root/shell" "$root/computers" "$root/cli" "$root/bench" | sed -E 's/.*<(.*)>/\1/' | sort -u)
# The compiler's search list, then the folders of the desktop libraries' pkg-config modules.
mapfile -t dirs < <(
  echo | g++ -xc++ -std=c++23 -E -v - 2>&1 | sed -n '/<...> search starts here/,/End of search list/p' | sed '1d;$d;s/^ *//'
  pkg-config --cflags-only-I gtk+-3.0 webkit2gtk-4.1 libsecret-1 | tr ' ' '\n' | sed -n 's/^-I//p')

fail=0
paths=()
for header in "${headers[@]}"; do
  found=
  for dir in "${dirs[@]}"; do
    if [[ -f "$dir/$header" ]]; then found="$dir/$header"; break; fi
  done
  if [[ -z "$found" ]]; then echo "FAIL <$header> is in no include folder"; fail=1; continue; fi
  paths+=("$(realpath "$found")")
done

declare -A owner_of
while IFS= read -r line; do
  package=${line%%: *}
  owner_of["${line#*: }"]=${package%%:*}
done < <(dpkg -S "${paths[@]}" 2>/dev/null)

declare -A used
for path in "${paths[@]}"; do
  package=${owner_of[$path]:-}
  if [[ -z "$package" ]]; then echo "FAIL $path belongs to no installed package"; fail=1; continue; fi
  used[$package]=1
  if [[ "$base_packages" != *" $package "* && -z "${is_listed[$package]:-}" ]]; then
    echo "FAIL $path comes from $package, which packages.txt does not list"; fail=1
  fi
done
for package in "${listed[@]}"; do
  if [[ "$package" == *-dev && -z "${used[$package]:-}" && "$linked_only" != *" $package "* ]]; then
    echo "FAIL packages.txt lists $package, but no included header comes from it"; fail=1
  fi
done
[[ $fail -eq 0 ]] && echo "packages.txt matches the ${#paths[@]} included headers"
exit $fail
