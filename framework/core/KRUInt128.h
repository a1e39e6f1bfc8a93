#pragma once

// An unsigned 128-bit integer, for the exact sums and scalings that 64 bits
// cannot hold (decimal text to float, fixed-point error sums). GCC and Clang,
// the only compilers the project builds with, have it as an extension;
// __extension__ says so to -Wpedantic here, once, rather than at every use.
__extension__ typedef unsigned __int128 KRUInt128;
