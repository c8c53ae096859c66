#pragma once
// Running the landweave program, or any other, as a child process: exit status, standard
// output and standard error.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/TestSupport.h"

extern char** environ;

namespace landweave::test {

namespace fs = std::filesystem;

struct ChildRun {
  //! The exit status, or 128 + the signal number when a signal ended the child; -1 when it
  //! could not be started.
  int status = -1;
  std::string out;
  std::string err;
};

struct ChildOptions {
  //! A file to connect to the child's standard input; /dev/null when empty.
  fs::path standardInput;
  //! "NAME=VALUE" entries added to the inherited environment.
  std::vector<std::string> environment;
};

//! The inherited environment without LANDWEAVE_PLUGIN_PATH (so the program finds the plug-in
//! beside itself unless a test says otherwise), with the leak suppressions of the font stack
//! when nothing set LSAN_OPTIONS, plus `extra`.
inline std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> entries;
  bool haveLsanOptions = false;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    if (text.starts_with("LANDWEAVE_PLUGIN_PATH=")) continue;
    if (text.starts_with("LSAN_OPTIONS=")) haveLsanOptions = true;
    entries.push_back(text);
  }
  if (!haveLsanOptions) {
    entries.push_back("LSAN_OPTIONS=suppressions=" +
                      (fs::path(LANDWEAVE_SOURCE_DIR) / "tests" / "lsan.supp").string() +
                      ":print_suppressions=0");
  }
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

//! Runs `program` with `args` (no shell), its standard output and error going to files in a
//! folder of its own, and waits for it. `search` looks the program up in PATH.
inline ChildRun runChild(const std::string& program, const std::vector<std::string>& args,
                  const ChildOptions& options = {}, bool search = false) {
  const TemporaryDir capture;
  const fs::path outPath = capture.path() / "stdout";
  const fs::path errPath = capture.path() / "stderr";
  const std::string inPath =
      options.standardInput.empty() ? std::string("/dev/null") : options.standardInput.string();

  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText = childEnvironment(options.environment);
  std::vector<char*> envp;
  for (std::string& entry : envText) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  const int spawned =
      search ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data())
             : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);

  ChildRun run;
  if (spawned != 0) return run;
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return run;
  }
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.out = fileText(outPath);
  run.err = fileText(errPath);
  return run;
}

inline std::string programPath() { return std::string(LANDWEAVE_BINARY_DIR) + "/landweave"; }

inline ChildRun landweave(const std::vector<std::string>& args, const ChildOptions& options = {}) {
  return runChild(programPath(), args, options);
}

//! A readable account of a run for failure messages.
inline std::string describeRun(const ChildRun& run) {
  return "status " + std::to_string(run.status) + "\n--- stdout ---\n" + run.out.substr(0, 2000) +
         "\n--- stderr ---\n" + run.err.substr(0, 2000);
}

}  // namespace landweave::test
