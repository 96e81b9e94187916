// The numbered tables in which both hosts keep their open files and searches
// (dos_services.h): a linear scan over a few dozen slots, as small as the
// Windows stub wants it.
#include "host/common/dos_services.h"

namespace host {
namespace dos {

bool HasRoom(const NumberTable& table) {
    for (int i = 0; i < table.size; ++i)
        if (table.slots[i] == 0) return true;
    return false;
}

WORD Enter(NumberTable* table, intptr_t value) {
    for (int i = 0; i < table->size; ++i) {
        if (table->slots[i] == 0) {
            table->slots[i] = value;
            return static_cast<WORD>(table->first + i);
        }
    }
    return 0;
}

intptr_t Lookup(const NumberTable& table, WORD number) {
    if (number < table.first || number - table.first >= table.size) return 0;
    return table.slots[number - table.first];
}

void Release(NumberTable* table, WORD number) {
    if (number < table->first || number - table->first >= table->size) return;
    table->slots[number - table->first] = 0;
}

}  // namespace dos
}  // namespace host
