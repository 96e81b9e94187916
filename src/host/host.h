// The platform layer: everything the program asks of Windows 3.x and DOS.
// Code outside src/host includes this header and nothing platform-specific;
// the names are in the host namespace, which each source file opens for
// itself (using namespace host;), never a header.
#pragma once
#include "host/catch.h"
#include "host/charset.h"
#include "host/dos.h"
#include "host/gdi.h"
#include "host/installer.h"
#include "host/kernel.h"
#include "host/keyboard.h"
#include "host/types.h"
#include "host/user.h"
