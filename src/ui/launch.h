// Starting programs and showing the help text.
#pragma once
#include <cstdint>

uint16_t RunCommand(const char* commandLine);
// Catalogue entry 5 with the command line, in a box owned by DialogHandle.
void ReportCommandFailed(const char* commandLine);
uint16_t StartArchiver();
void ShowHelp();
