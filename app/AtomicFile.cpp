#include "app/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace landweave {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& path, const std::string& reason) {
  throw std::runtime_error("cannot write '" + path.string() + "': " + reason);
}

//! Creates a new empty file beside `path` with a name no other file has, and returns it.
fs::path createTemporary(const fs::path& path) {
  static std::atomic<unsigned> counter{0};
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".";
    name.append(path.filename().string())
        .append(".tmp-")
        .append(std::to_string(::getpid()))
        .append("-")
        .append(std::to_string(counter++));
    const fs::path candidate = folder / name;
    // O_EXCL claims the name; 0666 lets the umask decide, as for any new file.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) fail(path, std::strerror(errno));
  }
  fail(path, "no free temporary name");
}

//! Removes the temporary unless the rename took it.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) {
      std::error_code ignored;
      fs::remove(path_, ignored);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const fs::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  fs::path path_;
};

}  // namespace

void writeAtomically(const fs::path& path, const std::function<void(std::ostream&)>& write,
                     std::ostream& standardOutput) {
  if (path == "-") {
    write(standardOutput);
    standardOutput.flush();
    if (!standardOutput) throw std::runtime_error("cannot write to standard output");
    return;
  }
  std::error_code error;
  if (fs::is_directory(path, error)) fail(path, "is a directory");

  TemporaryFile temporary(createTemporary(path));
  {
    std::ofstream out(temporary.path(), std::ios::binary | std::ios::trunc);
    if (!out) fail(path, "cannot open a temporary file beside it");
    write(out);
    out.flush();
    if (!out) fail(path, "write error");
    out.close();
    if (!out) fail(path, "write error");
  }
  fs::rename(temporary.path(), path, error);
  if (error) fail(path, error.message());
  temporary.release();
}

}  // namespace landweave
