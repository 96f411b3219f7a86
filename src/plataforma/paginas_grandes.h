#pragma once
// A large month allocates gigabytes in large blocks; on 4 KiB pages, filling them
// costs more in page faults than the work itself. The C library places large blocks
// on transparent huge pages when its tunable glibc.malloc.hugetlb is 1, which only
// takes effect at program start: the program restarts itself once with it, and
// with glibc.malloc.mmap_threshold at its largest (32 MiB), so the many blocks of
// a few megabytes come from that heap too.

namespace zema {

// Restarts the program with the tunable set, unless it is already set (by the
// user or by the restart) or ZEMA_SIN_PAGINAS_GRANDES is set. Returns only when
// there is nothing to do or the restart failed; the run then goes on as it is.
void reiniciar_con_paginas_grandes(char** argv);

}  // namespace zema
