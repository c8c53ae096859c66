#pragma once
// Helpers shared by the app tests: data folders, temporary folders, running python3.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/TreeData.h"

namespace landweave::test {

inline std::filesystem::path dataDir() {
  return std::filesystem::path(LANDWEAVE_SOURCE_DIR) / "tests" / "data";
}

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

//! A fresh folder under the system's temporary folder, removed with its content at the end.
class TemporaryDir {
 public:
  TemporaryDir() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("landweave-test-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~TemporaryDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDir(const TemporaryDir&) = delete;
  TemporaryDir& operator=(const TemporaryDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

//! A chain of `levels` folders of 200-character names below `base`, whose full path grows
//! beyond PATH_MAX, built and removed through descriptors: a way to make an entry
//! unreadable even for root.
class LongPathChain {
 public:
  LongPathChain(const std::filesystem::path& base, int levels) {
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < levels && fd >= 0; ++i) {
      ::mkdirat(fd, name().c_str(), 0755);
      descriptors_.push_back(fd);
      fd = ::openat(fd, name().c_str(), O_RDONLY | O_DIRECTORY);
    }
    if (fd >= 0) ::close(fd);
  }
  ~LongPathChain() {
    for (auto fd = descriptors_.rbegin(); fd != descriptors_.rend(); ++fd) {
      ::unlinkat(*fd, name().c_str(), AT_REMOVEDIR);
      ::close(*fd);
    }
  }
  LongPathChain(const LongPathChain&) = delete;
  LongPathChain& operator=(const LongPathChain&) = delete;

  std::size_t levels() const { return descriptors_.size(); }
  //! The name of every folder of the chain.
  static std::string name() { return std::string(200, 'd'); }

 private:
  std::vector<int> descriptors_;
};

//! One line per record: "LINE<TAB>ID<TAB>PARENT<TAB>NAME<TAB>WEIGHT", '-' for an absent
//! parent, name or weight; backslash, tab, CR and LF in texts written as \\ \t \r \n.
inline std::string describe(const TreeData& tree) {
  const auto escaped = [](const std::string& text) {
    std::string out;
    for (const char c : text) {
      switch (c) {
        case '\\':
          out += "\\\\";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\n':
          out += "\\n";
          break;
        default:
          out += c;
      }
    }
    return out;
  };
  std::string out;
  for (const TreeRecord& record : tree.records) {
    out += std::to_string(record.line) + '\t' + escaped(record.id) + '\t' +
           (record.parent ? escaped(*record.parent) : "-") + '\t' +
           (record.hasName ? escaped(record.name) : "-") + '\t';
    if (record.weight) {
      std::array<char, 32> buffer{};
      const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *record.weight);
      out.append(buffer.data(), end.ptr);
    } else {
      out += '-';
    }
    out += '\n';
  }
  return out;
}

//! Whether `python3` runs and can import `module`.
inline bool pythonHas(const std::string& module) {
  const std::string command = "python3 -c 'import " + module + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

//! Runs `command`, returning its standard output and setting `status` to its exit status.
inline std::string runCommand(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return output;
  }
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), got);
  const int raw = ::pclose(pipe);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

}  // namespace landweave::test
