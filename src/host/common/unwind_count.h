// Private to the hosts: how many unwinds to the recovery point there have
// been. An unwind abandons whatever ran since the point was armed, so a host
// that presents progress can tell an abandoned run from one that finished.
#pragma once

namespace host {

unsigned UnwindCount();

}  // namespace host
