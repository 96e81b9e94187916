/*
 * Packs a header and its controls through the append helpers of bytes.h into one byte vector.
 * Nothing pads or aligns the fields, so the order of the calls is itself the format. A ready-made
 * template can instead be loaded from a path set by a macro.
 */
#include "support/dialog_template.h"

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/scratch.h"

namespace test {

namespace {

constexpr uint32_t kSetFont = 0x40;  // DS_SETFONT: a point size and a face name follow the caption

}  // namespace

std::vector<uint8_t> DialogTemplateBytes(const TemplateHeader& header,
                                         const std::vector<TemplateControl>& controls) {
    std::vector<uint8_t> t;
    Append32(t, header.style);
    // The count is a single byte, so at most 255 controls fit.
    Append8(t, static_cast<uint8_t>(controls.size()));
    for (int v : {header.x, header.y, header.cx, header.cy}) Append16(t, static_cast<uint16_t>(v));
    AppendString(t, "");  // no menu
    AppendString(t, "");  // the default class
    AppendString(t, header.caption);
    if (header.style & kSetFont) {
        Append16(t, header.points);
        AppendString(t, header.face);
    }
    for (const TemplateControl& c : controls) {
        for (int v : {c.x, c.y, c.cx, c.cy}) Append16(t, static_cast<uint16_t>(v));
        Append16(t, c.id);
        Append32(t, c.style);
        // The atom's byte takes the place of the whole name, with no NUL after it.
        if (c.atom != 0)
            Append8(t, c.atom);
        else
            AppendString(t, c.className);
        AppendString(t, c.text);
        Append8(t, 0);  // no creation data
    }
    return t;
}

std::vector<uint8_t> MainDialogTemplate() {
    const std::string bytes = ReadAll(KELVOR_MAIN_DIALOG_TEMPLATE);
    // This does not stop the caller: after the failure is recorded, an empty vector is still
    // returned.
    EXPECT_FALSE(bytes.empty()) << "no main dialog template at " << KELVOR_MAIN_DIALOG_TEMPLATE;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace test
