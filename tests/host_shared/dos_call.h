// The one way the tests of both hosts call a DOS service: the registers
// named one by one, then DOS3Call. The carry is set before every call, as
// the program's own callers set it: a service that is missing or forgets to
// answer then looks failed, never successful.
#pragma once
#include "host/host.h"

namespace dos_call {

using host::DosRegisters;
using host::WORD;

struct Call {
    DosRegisters r;
    explicit Call(WORD ax) { r.ax = ax; }
    Call& Bx(WORD v) {
        r.bx = v;
        return *this;
    }
    Call& Cx(WORD v) {
        r.cx = v;
        return *this;
    }
    Call& Dx(WORD v) {
        r.dx = v;
        return *this;
    }
    Call& Si(WORD v) {
        r.si = v;
        return *this;
    }
    Call& DsDx(const void* p) {
        r.ds_dx = const_cast<void*>(p);
        return *this;
    }
    Call& DsSi(const void* p) {
        r.ds_si = const_cast<void*>(p);
        return *this;
    }
    Call& EsDi(void* p) {
        r.es_di = p;
        return *this;
    }
    DosRegisters Run() {
        r.carry = true;
        host::DOS3Call(&r);
        return r;
    }
};

// The registers most calls need, in one line.
inline DosRegisters Dos(WORD ax, const void* dsdx = nullptr, WORD bx = 0, WORD cx = 0, WORD dx = 0) {
    return Call(ax).DsDx(dsdx).Bx(bx).Cx(cx).Dx(dx).Run();
}

inline uint32_t Position(const DosRegisters& r) { return (static_cast<uint32_t>(r.dx) << 16) | r.ax; }

}  // namespace dos_call
