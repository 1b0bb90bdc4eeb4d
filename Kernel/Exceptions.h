// The error classes of Kaon. Every error travels as one of the three derived
// classes; the message already carries the class prefix, so whoever reports it
// prints getMessage() unchanged.
#pragma once

#include <exception>
#include <string>

namespace kaon {

class CException : public std::exception {
public:
    std::string getMessage() const { return message; }
    const char* what() const noexcept override { return message.c_str(); }

protected:
    explicit CException(std::string text) : message(std::move(text)) {}

private:
    std::string message;
};

// File errors: "Cannot open file: ", "Bad or damaged PLA file: ", "Cannot create a file: ".
class IOException : public CException {
public:
    explicit IOException(const std::string& text) : CException("I/O Exception: " + text) {}
};

// Internal consistency errors, wrong arguments, exhausted memory.
class RuntimeException : public CException {
public:
    explicit RuntimeException(const std::string& text) : CException("Runtime Exception: " + text) {}
};

// Conditions that make a minimisation run impossible.
class KaonException : public CException {
public:
    explicit KaonException(const std::string& text) : CException("KAON Exception: " + text) {}
};

}  // namespace kaon
