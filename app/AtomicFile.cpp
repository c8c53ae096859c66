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

#include "app/Interruption.h"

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

//! The temporary file beside a target: created and registered for removal on an interrupt
//! as one step, removed unless the rename took it.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target) {
    const InterruptsHeld held;
    path_ = createTemporary(target);
    try {
      slot_ = registerTemporary(fs::absolute(path_));
    } catch (...) {
      std::error_code ignored;
      fs::remove(path_, ignored);
      throw;
    }
  }
  ~TemporaryFile() {
    if (path_.empty()) return;
    const InterruptsHeld held;
    std::error_code ignored;
    fs::remove(path_, ignored);
    unregisterTemporary(slot_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const fs::path& path() const { return path_; }

  //! Renames the file to `target`; on failure the file stays and `error` says why.
  void renameTo(const fs::path& target, std::error_code& error) {
    const InterruptsHeld held;
    fs::rename(path_, target, error);
    if (error) return;
    unregisterTemporary(slot_);
    path_.clear();
  }

 private:
  fs::path path_;
  int slot_ = -1;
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

  TemporaryFile temporary(path);
  {
    std::ofstream out(temporary.path(), std::ios::binary | std::ios::trunc);
    if (!out) fail(path, "cannot open a temporary file beside it");
    write(out);
    out.flush();
    if (!out) fail(path, "write error");
    out.close();
    if (!out) fail(path, "write error");
  }
  temporary.renameTo(path, error);
  if (error) fail(path, error.message());
}

void probeWritable(const fs::path& path) { const TemporaryFile probe(path); }

}  // namespace landweave
