// UTF-8 and the UTF-16 of the Windows wide API, for mksfx.exe.
#pragma once
#include <string>

std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
