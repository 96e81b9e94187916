// The message catalogue: expanded once at start-up from the raw Deflate
// stream in the program's data into a zero-filled block of the local heap,
// with the program's own decoder and stages, then read by entry number.
//
// Relies on: the window and the stage buffers being allocated (the decoder
// and the input stage run in to-memory mode), OemToAnsiBuff.
//
// Subtle: in to-memory mode the output stage never resets its pointer, so the
// whole expanded stream lands in the block without a gap. The texts are
// stored in UTF-8, the program's OEM and ANSI set alike, and "converted" in
// place up to the template (entry 34), which stays byte for byte: its texts
// are code page 1252, which the hosts convert where they build the dialog.
// The decoder's window keeps the catalogue's bytes after this; the first
// member's stream starts with them as its history.
#include "startup/catalogue.h"

#include "common/driver_calls.h"
#include "common/globals.h"
#include "host/host.h"
#include "inflate/inflate.h"
#include "startup/catalogue_data.h"

using namespace host;

namespace {

char* CatalogueBlock;  // kCatalogueBlockSize bytes, kept until the program ends
bool Expanded;         // the whole stream has been expanded into the block

}  // namespace

void ExpandCatalogue() {
    CatalogueBlock = static_cast<char*>(LocalAlloc(LMEM_ZEROINIT, kCatalogueBlockSize));
    if (!CatalogueBlock) StubDamaged();

    // The input stage reads the stream in the program's data; no member has
    // been read, so the end of these bytes is the end of the data.
    InputPointer = const_cast<uint8_t*>(CatalogueStream);
    InputCount = CatalogueStreamSize;
    RemainingCompressed = 0;

    OutputPointer = reinterpret_cast<uint8_t*>(CatalogueBlock);
    OutputToMemory = 1;
    InflateStream();  // the stream is part of the program: always complete
    OutputToMemory = 0;

    OemToAnsiBuff(CatalogueBlock, CatalogueBlock, CatalogueOffsets[MsgDialogTemplate]);
    Expanded = true;
}

bool CatalogueReady() { return Expanded; }

char* CatalogueText(int entry) { return CatalogueBlock + CatalogueOffsets[entry]; }
