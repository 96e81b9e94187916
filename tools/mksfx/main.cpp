// mksfx: makes a self-extracting file from a stub image and a ZIP archive
// (an existing one, or one it builds from files and folders with -r).
//
// The file is assembled as image, fill, SettingsBlock, archive; the
// StubRecord in the image is filled in once the archive is written (its
// TotalSize and EndRecordOffset are known only then) and StubCrc last of
// all. Before the output gets its name, the builder reads it back and checks
// it the way the stub will: the self-check's CRC and the record walk.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive_append.h"
#include "case_twins.h"
#include "deflate.h"
#include "file_io.h"
#include "info.h"
#include "layout.h"
#include "common/stub_record.h"
#include "startup/signed_image.h"
#include "stub_walk.h"
#include "system.h"
#include "tree_archive.h"
#include "zip_reader.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr uint64_t kMaxJobs = 1024;  // more threads than this only cost memory
constexpr const char* kDefaultStub = "kelvorsfx.exe";
// Where the stubs lie, from mksfx's own folder: beside it (the build's dist
// folder, the Windows package) or in the installed tree's library folder.
const char* const kStubFolders[] = {"", "../lib/kelvorsfx/"};

const char kHelp[] =
    "usage: mksfx -o OUT [options] ARCHIVE.zip\n"
    "       mksfx -o OUT [options] [-0 .. -12] -r PATH...\n"
    "       mksfx --info FILE\n"
    "       mksfx --version\n"
    "\n"
    "Makes the self-extracting file OUT from a stub image and a ZIP archive: the\n"
    "stub's configuration record is filled in, the settings block and the archive\n"
    "are appended, and the archive's offsets are moved so that unzip and 7z read\n"
    "OUT as a plain archive. Members whose local records lack their CRC-32 and\n"
    "sizes (data descriptors) are written again so that the stub can extract them.\n"
    "\n"
    "  -o OUT                 the self-extracting file to write (made executable)\n"
    "  --stub IMAGE           the stub image (default: kelvorsfx.exe, the Windows\n"
    "                         stub; kelvorsfx makes a file for Linux); a bare name\n"
    "                         that is no file here is taken from mksfx's stub folder\n"
    "  --folder TEXT          default target folder shown in the dialog (OEM 850,\n"
    "                         at most 261 characters)\n"
    "  --command TEXT         command run in the target folder after unzipping when\n"
    "                         the user ticks the box (OEM 850, at most 99)\n"
    "  --setup COMMAND        installer mode: the file extracts itself unattended into\n"
    "                         a fresh temporary folder, runs COMMAND there with its\n"
    "                         own arguments appended, waits for it, ends with its exit\n"
    "                         code and removes the folder (OEM 850, at most 99; not\n"
    "                         with --command)\n"
    "  --banner TEXT          text of the dialog's status line (ANSI 1252, at most 99)\n"
    "  --message TEXT         message shown before the dialog opens (ANSI 1252,\n"
    "                         at most 513)\n"
    "  --overwrite            overwrite existing files without asking (the box starts\n"
    "                         ticked)\n"
    "  --3d                   use the 3-D controls library (CTL3DV2.DLL / CTL3D.DLL)\n"
    "  --warn-no-long-names   ask before unzipping on a system without long names\n"
    "  --no-check             leave StubCrc 0: the stub does not check itself\n"
    "  --no-probe             leave EndRecordOffset 0: the stub does not look for the\n"
    "                         end record at start-up\n"
    "  --no-settings          append no settings block (SettingsOffset 0)\n"
    "  --fill N               put N zero bytes between the image and the settings\n"
    "  --force                keep members the stub cannot extract (encrypted, other\n"
    "                         methods)\n"
    "  -r PATH...             archive these files and folders (recursively; names\n"
    "                         relative to each PATH's parent) instead of a ZIP file\n"
    "  -0 .. -12              with -r: Deflate level (default 9; -0 stores all;\n"
    "                         mksfx.exe compresses -10 to -12 as -9)\n"
    "  --jobs N               with -r: compress on N threads (default: one for each\n"
    "                         processor); the output is the same for every N\n"
    "  --info FILE            show the record, settings and members of FILE, whether\n"
    "                         it is signed and whether its self-check verifies; test\n"
    "                         every member's data against its CRC-32 (exit 1 if not\n"
    "                         sound)\n"
    "  -h, --help             show this text\n"
    "  --version              show mksfx's version\n"
    "\n"
    "Texts are given in UTF-8 and stored so, with any Unicode character; limits\n"
    "are in bytes of UTF-8. A text that is too long or not valid UTF-8, a member\n"
    "name longer than the stub's 261 bytes, an archive that is unreadable, has\n"
    "no end record or needs Zip64, a member the stub cannot extract (without\n"
    "--force), and an output that is one of the input files end mksfx with a\n"
    "message and exit code 1; no output file is left behind.\n";

struct Options {
    std::string out, stub, info;
    Settings settings;
    bool anyText = false;
    bool commandGiven = false;
    uint16_t flags = 0;
    bool check = true, probe = true, withSettings = true, force = false, tree = false;
    int level = kDefaultLevel;
    bool levelGiven = false;
    unsigned jobs = 0;  // 0: one for each processor
    uint64_t fill = 0;
    std::vector<std::string> inputs;
};

[[noreturn]] void Usage(const std::string& text) {
    Print(stderr, "mksfx: %s\n(mksfx --help lists the options)\n", text.c_str());
    std::exit(kExitUsage);
}

bool ParseCount(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoull(text);
    return true;
}

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    bool positionalOnly = false;
    size_t count = args.size();
    for (size_t i = 0; i < count; ++i) {
        std::string arg = args[i];
        if (positionalOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            o.inputs.push_back(arg);
            continue;
        }
        std::string value;
        bool inlineValue = false;
        if (arg.compare(0, 2, "--") == 0 && arg.find('=') != std::string::npos) {
            value = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            inlineValue = true;
        }
        auto take = [&]() -> std::string {
            if (inlineValue) return value;
            if (i + 1 >= count) Usage(arg + " needs a value");
            return args[++i];
        };
        if (arg == "--")
            positionalOnly = true;
        else if (arg == "-h" || arg == "--help") {
            WriteText(stdout, kHelp);
            std::exit(0);
        } else if (arg == "--version") {
            Print(stdout, "mksfx %s\n", KELVOR_VERSION);
            std::exit(0);
        } else if (arg == "-o")
            o.out = take();
        else if (arg == "--stub")
            o.stub = take();
        else if (arg == "--folder") {
            o.settings.folder = take();
            o.anyText = true;
        } else if (arg == "--command") {
            o.settings.command = take();
            o.anyText = true;
            o.commandGiven = true;
        } else if (arg == "--setup") {
            o.settings.command = take();
            o.flags |= FlagSetupMode;
            o.anyText = true;
            if (o.settings.command.find_first_not_of(" \t") == std::string::npos)
                Usage("--setup needs the command to run");
        } else if (arg == "--banner") {
            o.settings.banner = take();
            o.anyText = true;
        } else if (arg == "--message") {
            o.settings.message = take();
            o.anyText = true;
        } else if (arg == "--overwrite")
            o.flags |= FlagOverwrite;
        else if (arg == "--3d")
            o.flags |= FlagUse3dControls;
        else if (arg == "--warn-no-long-names")
            o.flags |= FlagWarnNoLongNames;
        else if (arg == "--no-check")
            o.check = false;
        else if (arg == "--no-probe")
            o.probe = false;
        else if (arg == "--no-settings")
            o.withSettings = false;
        else if (arg == "--force")
            o.force = true;
        else if (arg == "--info")
            o.info = take();
        else if (arg == "-r")
            o.tree = true;
        else if (arg == "--jobs") {
            uint64_t jobs;
            if (!ParseCount(take(), jobs) || jobs == 0 || jobs > kMaxJobs)
                Usage("--jobs needs a number of threads from 1 to " + std::to_string(kMaxJobs));
            o.jobs = static_cast<unsigned>(jobs);
        } else if (arg == "--fill") {
            if (!ParseCount(take(), o.fill)) Usage("--fill needs a number of bytes");
        } else if (arg.size() >= 2 && arg.find_first_not_of("0123456789", 1) == std::string::npos &&
                   arg.size() <= 3) {
            uint64_t level;
            if (!ParseCount(arg.substr(1), level) || level > kMaxLevel)
                Usage("the Deflate level goes from -0 to -12");
            o.level = static_cast<int>(level);
            o.levelGiven = true;
        } else {
            Usage("unknown option " + arg);
        }
    }
    if (!o.info.empty()) {
        if (!o.out.empty() || !o.inputs.empty()) Usage("--info takes one file and nothing else");
        return o;
    }
    if (o.out.empty()) Usage("no output file given (-o OUT)");
    if (o.commandGiven && (o.flags & FlagSetupMode))
        Usage("--setup and --command both name the command; give one of them");
    if (o.tree ? o.inputs.empty() : o.inputs.size() != 1)
        Usage(o.tree ? "-r needs at least one file or folder"
                     : "give exactly one ZIP archive (or -r PATH...)");
    if (o.levelGiven && !o.tree) Usage("a Deflate level applies only with -r");
    if (o.jobs != 0 && !o.tree) Usage("--jobs applies only with -r");
    if (!o.withSettings && o.anyText)
        Usage("--no-settings leaves no place for --folder, --command, --setup, --banner or --message");
    return o;
}

// The stub to use: the path given, else (for the default, and for a bare
// name that is no file in the current folder) the first stub of that name
// in mksfx's stub folders, so that an unpacked package works from anywhere.
std::string FindStub(const std::string& given) {
    std::string name = given.empty() ? kDefaultStub : given;
    bool bare = name.find_first_of(kPathSeparators) == std::string::npos;
    if (!given.empty() && (!bare || StatPath(name).kind != PathInfo::Missing)) return name;
    std::string self = SelfPath();
    size_t cut = self.find_last_of(kPathSeparators);
    if (cut == std::string::npos) return name;
    for (const char* folder : kStubFolders) {
        std::string candidate = self.substr(0, cut + 1) + folder + name;
        if (StatPath(candidate).kind == PathInfo::File) return candidate;
    }
    return self.substr(0, cut + 1) + name;  // named in the message that it is missing
}

constexpr uint64_t kWindowsImageLimit = 0xFFFFFFFFu;  // the largest file Windows starts

bool IsWindowsImage(const Bytes& image) { return image.size() >= 2 && image[0] == 'M' && image[1] == 'Z'; }

// Windows does not start an executable of 4 GiB or more.
void RefuseWindowsSize(uint64_t size) {
    if (size > kWindowsImageLimit)
        Fail("the self-extracting file would be " + std::to_string(size) +
             " bytes or more: Windows does not start a program of 4 GiB or more; make it with the Linux "
             "stub, or put fewer bytes into the archive");
}

// The StubRecord's TotalSize for a sum of sizes: the bytes, or from 4 GiB on
// the 64 KiB units rounded up, with FlagTotalIn64KiB set in `flags`.
uint32_t TotalSizeField(uint64_t total, uint16_t& flags) {
    if (total <= UINT32_MAX) return static_cast<uint32_t>(total);
    flags |= FlagTotalIn64KiB;
    constexpr uint64_t kUnit = uint64_t(1) << kTotalUnitShift;
    return static_cast<uint32_t>((total + kUnit - 1) / kUnit);
}

// Reads the finished file back and checks it as the stub will: the record
// found by its signature, StubCrc, the record walk and the probe. A
// difference is the builder's own fault, so the output is not kept. Returns
// the walk: the members as the stub will meet them.
StubWalk VerifyOutput(const std::string& path, const Prefix& prefix, const RecordValues& v,
                      uint64_t members) {
    InputFile file(path);
    auto wrong = [](const std::string& what) {
        Fail("internal error, the output fails its own check: " + what);
    };
    int64_t at = FindStubRecord(file.data(), file.size());
    if (at < 0 || static_cast<uint64_t>(at) != prefix.recordOffset)
        wrong("the first StubRecord signature is not the image's");
    uint32_t stored = Get32(file.data() + at + offsetof(StubRecordLayout, StubCrc));
    if (v.check &&
        stored != PrefixCrc(file.data(), v.archiveOffset, at + offsetof(StubRecordLayout, StubCrc)))
        wrong("StubCrc does not verify");
    StubWalk walk = WalkAsStub(file.data(), file.size(), v.archiveOffset);
    if (!walk.error.empty()) wrong(walk.error);
    if (walk.members.size() != members || walk.centralRecords != members)
        wrong("the walk meets another number of members");
    uint64_t sum = 0;
    for (const WalkedMember& m : walk.members) sum += m.uncompressedSize;
    uint16_t flags = v.flags;
    if (TotalSizeField(sum, flags) != v.totalSize) wrong("TotalSize differs from the local records");
    if (v.endRecordOffset != 0 && walk.endRecordOffset != v.endRecordOffset)
        wrong("EndRecordOffset is not where the walk ends");
    return walk;
}

// A Windows stub is a PE image; the Linux stub is not.
bool IsWindowsStub(const Bytes& image) {
    SignedImageFields fields;
    return FindSignedImageFields(image.data(), static_cast<uint32_t>(image.size()), &fields);
}

int Build(const Options& o) {
    std::vector<std::string> notes;
    std::string stubPath = FindStub(o.stub);
    // Before anything is read or made: the output replaces the file it
    // names, so it must not be one of the inputs (the tree's files are
    // checked as the tree is walked).
    const FileIdentity output = IdentityOf(o.out);
    RefuseOutputThatIsInput(output, o.out, IdentityOf(stubPath), stubPath);
    if (!o.tree) RefuseOutputThatIsInput(output, o.out, IdentityOf(o.inputs[0]), o.inputs[0]);
    Bytes image;
    {
        InputFile stub(stubPath);
        image.assign(stub.data(), stub.data() + stub.size());
    }
    Bytes settingsBlock;
    if (o.withSettings) settingsBlock = EncodeSettings(o.settings);
    Prefix prefix = BuildPrefix(image, stubPath, o.fill, o.withSettings ? &settingsBlock : nullptr);

    // The archive: read from its file, or built in memory from the tree.
    std::unique_ptr<InputFile> input;
    Bytes built;
    const uint8_t* data;
    uint64_t size;
    std::string label;
    if (o.tree) {
        TreeOptions tree;
        tree.level = o.level;
        tree.jobs = o.jobs != 0 ? o.jobs : ProcessorCount();
        tree.outputPath = o.out;
        built = BuildTreeArchive(o.inputs, tree, notes);
        data = built.data();
        size = built.size();
        label = "the archive of the given files";
    } else {
        input = std::make_unique<InputFile>(o.inputs[0]);
        data = input->data();
        size = input->size();
        label = o.inputs[0];
    }
    Archive archive = ReadArchive(data, size, label);

    // Before anything is written: the members' data alone may already be too much.
    if (IsWindowsImage(image)) {
        uint64_t atLeast = prefix.bytes.size();
        for (const Member& m : archive.members) atLeast += m.compressedSize;
        RefuseWindowsSize(atLeast);
    }
    OutputFile out(o.out);
    out.Write(prefix.bytes);  // the record is filled in once the archive is written
    AppendResult appended = AppendArchive(data, archive, out, o.force, label, notes);
    // The archive's bytes are all in the output now. Let them go before the
    // output is read back for its check, so that a large archive is held
    // once at a time, not twice.
    input.reset();
    Bytes().swap(built);
    data = nullptr;

    RecordValues v;
    v.archiveOffset = static_cast<uint32_t>(prefix.bytes.size());
    v.settingsOffset = prefix.settingsOffset;
    if (IsWindowsImage(image)) RefuseWindowsSize(out.Position());
    // An end record at 4 GiB or beyond has no place in the 32-bit field: no probe.
    v.endRecordOffset = o.probe && appended.endRecordOffset < zip::kMarker32
                            ? static_cast<uint32_t>(appended.endRecordOffset)
                            : 0;
    v.flags = o.withSettings ? o.flags | FlagUtf8Settings : o.flags;  // the block's strings are UTF-8
    v.totalSize = TotalSizeField(appended.totalSize, v.flags);
    v.check = o.check;
    FillRecord(prefix, v);
    out.WriteAt(0, prefix.bytes);
    out.Flush();
    StubWalk walk = VerifyOutput(out.TemporaryPath(), prefix, v, appended.members);
    out.Commit();
    if (IsWindowsStub(image)) NoteCaseTwins(walk.members, notes);

    for (const std::string& n : notes) Print(stderr, "mksfx: note: %s\n", n.c_str());
    Print(stdout, "%s: %llu members, %llu bytes unpacked, archive at offset %u\n", o.out.c_str(),
          static_cast<unsigned long long>(appended.members),
          static_cast<unsigned long long>(appended.totalSize), v.archiveOffset);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareConsole();
    Options o = ParseOptions(Utf8Arguments(argc, argv));
    try {
        if (!o.info.empty()) return ShowInfo(o.info);
        return Build(o);
    } catch (const Failure& f) {
        Print(stderr, "mksfx: %s\n", f.what());
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        Print(stderr, "mksfx: out of memory\n");
        return kExitFailure;
    }
}
