/*
 * Declares the text and hex conversions used for stmctl's output.
 */
#pragma once
#include <cstddef>
#include <string>

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& text);
std::string ToHex(const unsigned char* data, size_t length);  // lower case, no spaces
