#pragma once
// The recogniser's one way to report a failure: Error::chuck formats a message and throws it as
// an NString, which travels up to the recogniser's function interface.

class Error {
public:
    // Throws the formatted text (at most 1022 characters) as an NString; never returns.
    [[noreturn]] static void chuck(char const* format, ...) __attribute__((format(printf, 1, 2)));
    // Prints "WARNING: " and the text on standard error.
    static void warning(char const* format, ...) __attribute__((format(printf, 1, 2)));
    // Prints "ERROR: " and the text on standard error and ends the process with status 1.
    [[noreturn]] static void error(char const* format, ...) __attribute__((format(printf, 1, 2)));
    // Records a source position.
    static void header(char const* file, long line);

    static char m_file[1024];
    static long m_line;
};
