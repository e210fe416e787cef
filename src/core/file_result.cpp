/*
 * Turns an errno value into a failure whose reason is strerror's text.
 */
#include "file_result.h"

#include <cstring>

FileResult FileResult::FromErrno(int error_number) { return Failure(std::strerror(error_number)); }
