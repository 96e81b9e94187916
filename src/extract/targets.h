// Target paths and the overwrite policy: the steps that decide where a member
// goes and whether it is written at all.
#pragma once
#include <cstdint>

int IsInvalidNameChar(uint8_t character);
char* LastPathComponent(char* path);
const char* LastPathComponent(const char* path);
int JoinTargetPath();
int IsFileInUse(const char* path);
int MakeFolders();
int ConfirmOverwrite();
