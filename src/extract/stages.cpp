// The member pipeline: ExtractMember and the two stages that every
// decompression runs through. The input stage hands out the compressed bytes
// of one member from 2048-byte reads of the archive; the output stage gathers
// decoded bytes into 2048-byte blocks and, for each full block, moves the
// meter, updates the CRC-32, writes the block and polls for a cancel.
//
// Relies on the file layer (ArchiveHandle, OutputHandle), the CRC-32
// register, the decoder (InflateStream pulls through NextInputByte and pushes
// through FlushWindow), the user interface (ShowProgressText, MeterShown, the
// meter's calls of progress_calls.h) and FatalMessage/RecoveryPoint.
//
// Subtle points:
// - The input stage reads exactly the member's compressed size and no more,
//   so the archive is left right behind the member's last byte; the walker
//   relies on that and does no seek after an extracted member.
// - The final partial block of a member is written by ExtractMember, not by
//   FlushOutputBlock: it is not counted in BytesWritten and never moves the
//   meter, but it is polled for a cancel like every other block.
// - The output file's set-time and close are checked like its writes: a
//   host that holds writes back reports a failed one at the next call on
//   the file, and for the last blocks of a member that is one of these two.
// - To-memory mode (the catalogue at start-up) keeps the output pointer
//   running on through the caller's memory: a "flush" only resets the count.
// - A request to close the dialog during a run (Alt+F4, Close in the system
//   menu) is no click or key that the poll could catch: it comes out of the
//   messages it dispatches, so the dialog only marks it and the poll asks the
//   cancel question for it right after the dispatch.
// - The decoder keeps asking for bytes past the end of the data (the last
//   byte comes again as filler); it bounds that itself and ends a stream
//   that runs on filler as damaged, so the input stage just answers "end".
#include "extract/stages.h"

#include <cstring>

#include "common/catalogue_entries.h"
#include "common/crc32.h"
#include "common/driver_calls.h"
#include "common/globals.h"
#include "common/recovery.h"
#include "common/stub_record.h"
#include "common/zip_records.h"
#include "extract/progress_calls.h"
#include "extract/walker.h"
#include "host/host.h"
#include "host/little_endian.h"
#include "inflate/inflate.h"
#include "platform/file.h"

using namespace host;

namespace {

constexpr uint32_t kMeterStep = 65536;  // output between two meter updates
constexpr uint16_t kOutputFileFlags = OpenReadWrite | OpenCreate | OpenTruncate | OpenBinary;  // 0x8302
constexpr UINT kCancelQuestionStyle = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2;              // 0x0124
constexpr LPARAM kTransitionBit = static_cast<LPARAM>(0x80000000u);  // WM_CHAR: bit 31 of lParam

// A stored member: the bytes of each input block go on to the output block
// as they are. NextInputByte fetches the first byte of every block (and so
// refills); the rest of the block is moved in one piece.
void CopyStoredData() {
    uint16_t byte;
    while (NextInputByte(&byte) == 8) {
        *OutputPointer++ = static_cast<uint8_t>(byte);
        if (++OutputCount == kBlockSize) FlushOutputBlock();
        while (InputCount > 0) {
            uint16_t room = kBlockSize - OutputCount;
            uint16_t piece = InputCount < room ? InputCount : room;
            std::memcpy(OutputPointer, InputPointer, piece);
            InputPointer += piece;
            InputCount -= piece;
            OutputPointer += piece;
            OutputCount += piece;
            if (OutputCount == kBlockSize) FlushOutputBlock();
        }
    }
}

[[noreturn]] void ReportBadCrc(uint32_t computed, uint32_t stored) {
    // The formatter takes %lx as a 32-bit DWORD on every host.
    wnsprintf(MessageBuffer, kMessageBufferSize, CatalogueText(MsgBadCrc), AnsiName,
              static_cast<DWORD>(computed), static_cast<DWORD>(stored));
    ReportDamagedArchive(MessageBuffer);
}

[[noreturn]] void ReportWriteError() {
    wnsprintf(MessageBuffer, kMessageBufferSize, CatalogueText(MsgWriteError), AnsiName);
    FatalMessage(MessageBuffer);
}

// The messages that are a person's click or key press.
bool IsInputMessage(const MSG& message) {
    switch (message.message) {
        case WM_VKEYTOITEM:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return true;
        case WM_CHAR:
            return (message.lParam & kTransitionBit) != 0;
        default:
            return false;
    }
}

}  // namespace

uint16_t MeterPosition() {
    uint64_t total = RecordTotalSize();
    if (total == 0) return kMeterRange;  // nothing to divide by: all of it is done
    // 64 bits: BytesWritten * 100 needs more than 32 bits past 42,949,672
    // bytes, and a run may write more than 4 GiB.
    return static_cast<uint16_t>(BytesWritten * kMeterRange / total);
}

void ExtractMember() {
    InputCount = 0;
    OutputCount = 0;
    OutputPointer = OutputBuffer;
    CrcRegister = kCrcPreset;
    RemainingCompressed = MemberCompressedSize;

    CreateOutputFile();

    switch (Little16(LocalField(zip::kLocMethod))) {
        case zip::kMethodStored:
            ShowProgressText();
            CopyStoredData();
            break;
        case zip::kMethodDeflated:
            ShowProgressText();
            // A damaged stream just ends the member early; the CRC below tells.
            InflateStream();
            break;
        case zip::kMethodDeflate64:
            ShowProgressText();
            InflateStream64();
            break;
        default:
            FatalMessage(CatalogueText(MsgUnsupportedMethod));
    }

    ++FilesExtracted;

    if (OutputCount > 0) {
        UpdateCrc(OutputBuffer, OutputCount);
        CheckWrite(FileWrite(OutputHandle, OutputBuffer, OutputCount));
    }

    // A host may hold writes back and report a failed one only at the next
    // call on the file: the set-time and the close are checked as a write
    // is. After a failed set-time the run's unwind closes the file.
    if (FileSetTime(OutputHandle, Little16(LocalField(zip::kLocDate)), Little16(LocalField(zip::kLocTime))) !=
        0)
        ReportWriteError();
    int16_t closed = FileClose(OutputHandle);
    OutputHandle = 0;  // the handle is gone even when the close reports a failure
    if (closed == -1) ReportWriteError();

    uint32_t computed = CrcRegister ^ kCrcPreset;
    uint32_t stored = Little32(LocalField(zip::kLocCrc));
    if (computed != stored) ReportBadCrc(computed, stored);
}

void CreateOutputFile() {
    OemToAnsi(MemberName, AnsiName);
    int16_t handle = FileOpen(AnsiName, kOutputFileFlags);
    if (handle == -1) {
        // No file is open: the run must not close the -1 when it unwinds.
        OutputHandle = 0;
        wnsprintf(MessageBuffer, kMessageBufferSize, CatalogueText(MsgCannotCreateOutput), AnsiName);
        FatalMessage(MessageBuffer);
    }
    OutputHandle = handle;
}

uint16_t RefillInput() {
    if (RemainingCompressed == 0) {
        InputCount = 0;
        return 0;
    }
    uint16_t count = RemainingCompressed > kBlockSize ? kBlockSize
                                                      : static_cast<uint16_t>(RemainingCompressed);
    if (FileRead(ArchiveHandle, InputBuffer, count) != count) ReportReadError();
    RemainingCompressed -= count;
    InputPointer = InputBuffer;
    InputCount = count - 1;  // the caller takes the first byte at once
    return count;
}

namespace {

// What FlushOutputBlock does with a full block: progress, CRC-32, the write
// and the cancel check, over the OutputCount bytes at `block`.
void DisposeOfBlock(const uint8_t* block) {
    BytesWritten += OutputCount;
    // Compared as a difference, so that the test stays right when the sum
    // would pass 4 GiB.
    if (BytesWritten - LastMeterUpdate >= kMeterStep) {
        LastMeterUpdate = BytesWritten;
        if (MeterShown) MoveMeter(MeterPosition());
        RepaintMeter();
    }
    UpdateCrc(block, OutputCount);
    CheckWrite(FileWrite(OutputHandle, block, OutputCount));
}

}  // namespace

void FlushWindow(const uint8_t* window, uint32_t count) {
    const uint8_t* source = window;
    while (count != 0) {
        if (OutputCount == 0 && count >= kBlockSize && !OutputToMemory) {
            // A whole block of the window goes out from where it lies: the
            // same bytes, CRC, write and poll as through the output block,
            // without copying them first. The decoder does not touch the
            // window until FlushWindow returns, and the write takes its own
            // copy of the bytes, as it does of the reused output block.
            OutputCount = kBlockSize;
            DisposeOfBlock(source);
            OutputCount = 0;
            source += kBlockSize;
            count -= kBlockSize;
            continue;
        }
        uint16_t room = kBlockSize - OutputCount;
        uint16_t piece = count < room ? static_cast<uint16_t>(count) : room;
        std::memcpy(OutputPointer, source, piece);
        OutputPointer += piece;
        OutputCount += piece;
        if (OutputCount == kBlockSize) FlushOutputBlock();
        source += piece;
        count -= piece;
    }
}

void FlushOutputBlock() {
    if (OutputToMemory) {
        OutputCount = 0;  // the pointer runs on through the caller's memory
        return;
    }
    DisposeOfBlock(OutputBuffer);
    OutputPointer = OutputBuffer;
    OutputCount = 0;
}

void CheckWrite(int32_t result) {
    if (result == -1 || result != OutputCount) ReportWriteError();
    if (PollForCancel() == 1)
        Throw(RecoveryPoint, kUnwindFailed);  // a confirmed cancel ends the run as failed
}

namespace {

// The cancel question, owned by the dialog: 1 for Yes.
int AskToCancel() {
    int answer = MessageBox(DialogHandle, CatalogueText(MsgCancelQuestion), kProgramTitle,
                            kCancelQuestionStyle);
    return answer == IDYES ? 1 : 0;
}

}  // namespace

int PollForCancel() {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        switch (message.message) {
            case WM_SETCURSOR:
            case WM_NCMOUSEMOVE:
            case WM_MOUSEMOVE:
                SetStandardCursor(IDC_WAIT);
                continue;
            default:
                break;
        }
        if (IsInputMessage(message)) {
            // Input aimed at the dialog or one of its controls becomes the
            // question; input for any other window is lost.
            if (DialogHandle != nullptr &&
                (message.hwnd == DialogHandle || GetParent(message.hwnd) == DialogHandle))
                return AskToCancel();
            continue;
        }
        if (message.message == WM_CHAR) continue;  // a character without its transition bit is dropped
        TranslateMessage(&message);
        DispatchMessage(&message);
        // A close request that this message became (Alt+F4 turns into
        // WM_SYSCOMMAND, then WM_CLOSE, then IDCANCEL) is a cancel too.
        if (CloseRequested) {
            CloseRequested = 0;
            return AskToCancel();
        }
    }
    return 0;
}
