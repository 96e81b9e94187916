// The configuration record itself. The signature exists exactly once in the
// image: in this initialiser. The builder and the self-check both take the
// first match, so the self-check compares against the record's own bytes and
// no other copy of them is ever spelled in the program.
#include "common/stub_record.h"

volatile StubRecordLayout StubRecord = {
    {'Q', 'X', 'J', 0x01, 's', 'f', 'x', 0x02}, 0, 0, 0, 0, 0, 0,
};
