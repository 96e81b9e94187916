// The command-line switch and its folder, as one table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/globals.h"
#include "startup/driver.h"
#include "startup_fixture.h"

namespace {

class CommandLine : public StartupTest {};

TEST_F(CommandLine, SwitchAndFolder) {
    const std::string settingsFolder = "C:\\VOM\\BLOCK";
    const std::string longFolder(300, 'x');
    struct Case {
        std::string tail;
        uint8_t autoFlag;
        std::string folder;     // TargetFolder afterwards
        std::string tailAfter;  // the tail as ParseCommandLine leaves it
        uint8_t overwrite = 0;  // OverwriteFlag afterwards (it starts at 0)
    } cases[] = {
        {"", 0, settingsFolder, ""},
        {"keine Schalter", 0, settingsFolder, "keine Schalter"},
        {"-auto", 1, settingsFolder, "-AUTO"},
        {"/AUTO   ", 1, settingsFolder, "/AUTO   "},
        {"/AUTO C:\\Ziel", 1, "C:\\Ziel", "/AUTO C:\\Ziel"},
        {"/auto C:\\Ziel und mehr ", 1, "C:\\Ziel und mehr ", "/AUTO C:\\Ziel und mehr "},
        {"-Auto \"C:\\Mein Ziel\" danach", 1, "C:\\Mein Ziel", "-AUTO \"C:\\Mein Ziel\" danach"},
        {"-auto \"C:\\offen bis zum Ende", 1, "C:\\offen bis zum Ende", "-AUTO \"C:\\offen bis zum Ende"},
        {"-auto \"", 1, "", "-AUTO \""},
        {"-automatic", 1, "MATIC", "-AUTOMATIC"},
        {"x/auto", 1, settingsFolder, "x/AUTO"},
        // The first switch character decides, even when a real switch follows.
        {"C:\\my-dir -auto", 0, settingsFolder, "C:\\my-DIR -auto"},
        {"-au", 0, settingsFolder, "-au"},
        {"/aut", 0, settingsFolder, "/aut"},
        {"-auto " + longFolder, 1, longFolder.substr(0, 261), "-AUTO " + longFolder},
        // The overwrite switch right after the keyword, the whole word in any
        // case; a folder that merely begins with a switch character stays.
        {"/AUTO /OVERWRITE", 1, settingsFolder, "/AUTO /OVERWRITE", 2},
        {"-auto -overwrite C:\\Ziel", 1, "C:\\Ziel", "-AUTO -overwrite C:\\Ziel", 2},
        {"/auto  /Overwrite   \"C:\\Mein Ziel\"", 1, "C:\\Mein Ziel", "/AUTO  /Overwrite   \"C:\\Mein Ziel\"",
         2},
        {"/AUTO /OVERWRITER", 1, "/OVERWRITER", "/AUTO /OVERWRITER"},
        {"/AUTO /over", 1, "/over", "/AUTO /over"},
        {"/AUTO /overwrite/x", 1, "/overwrite/x", "/AUTO /overwrite/x"},
        {"/AUTO C:\\Ziel /OVERWRITE", 1, "C:\\Ziel /OVERWRITE", "/AUTO C:\\Ziel /OVERWRITE"},
        {"/OVERWRITE /AUTO", 0, settingsFolder, "/OVERWRITE /AUTO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        AutoFlag = 0;
        OverwriteFlag = 0;
        std::strcpy(TargetFolder, settingsFolder.c_str());
        char tail[400];
        std::strcpy(tail, c.tail.c_str());
        ParseCommandLine(tail);
        EXPECT_EQ(c.autoFlag, AutoFlag);
        EXPECT_EQ(c.folder, TargetFolder);
        EXPECT_EQ(c.tailAfter, tail);
        EXPECT_EQ(c.overwrite, OverwriteFlag);
    }
}

}  // namespace
