// Starting programs and showing the help text.
#pragma once
#include <cstdint>

uint16_t RunCommand(const char* commandLine);
uint16_t StartArchiver();
void ShowHelp();
