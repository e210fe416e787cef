// The outcome of a file operation, as a value: a success flag and, on
// failure, a reason for the user.
#pragma once

#include <string>

struct FileResult {
    bool ok = false;
    std::string reason;  // for the user: "No such file or directory", "not a PIT file: ..."

    explicit operator bool() const { return ok; }

    static FileResult Success() { return FileResult{true, {}}; }
    static FileResult Failure(std::string why) { return FileResult{false, std::move(why)}; }
    static FileResult FromErrno(int error_number);  // reason is the system's text for it
};
