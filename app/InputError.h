#pragma once
// The one error type of the input side: a problem in a file the user gave, with its place.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace landweave {

//! A user input problem. `what()` reads "FILE:LINE:COLUMN: MESSAGE"; an unknown line or column
//! (0) is left out, so "FILE:LINE: MESSAGE" and "FILE: MESSAGE" occur too.
class InputError : public std::runtime_error {
 public:
  InputError(std::string file, std::size_t line, std::size_t column, std::string message)
      : std::runtime_error(format(file, line, column, message)),
        file_(std::move(file)),
        line_(line),
        column_(column),
        message_(std::move(message)) {}

  const std::string& file() const { return file_; }
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }
  const std::string& message() const { return message_; }

 private:
  static std::string format(const std::string& file, std::size_t line, std::size_t column,
                            const std::string& message) {
    std::string text = file;
    if (line > 0) {
      text += ':' + std::to_string(line);
      if (column > 0) text += ':' + std::to_string(column);
    }
    text += ": ";
    text += message;
    return text;
  }

  std::string file_;
  std::size_t line_;
  std::size_t column_;
  std::string message_;
};

}  // namespace landweave
