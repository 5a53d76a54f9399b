// The few C runtime names the compiler may call on its own, and the ones the
// host expects to find exported. The library has no C runtime: the memory
// functions and the frame handler jump through the host's cells in
// ZELKOR_LINK (each slot holds the address of a cell holding the function),
// so their arguments and return value pass through untouched.
        .intel_syntax noprefix
        .text

        .p2align 4
        .globl memcpy
memcpy:                                  // slot 80
        mov     rax, [rip + ZELKOR_LINK + 80]
        jmp     qword ptr [rax]

        .p2align 4
        .globl memmove
memmove:                                 // slot 88
        mov     rax, [rip + ZELKOR_LINK + 88]
        jmp     qword ptr [rax]

        .p2align 4
        .globl memset
memset:                                  // slot 96
        mov     rax, [rip + ZELKOR_LINK + 96]
        jmp     qword ptr [rax]

        // Only "zero means equal" is relied on, which bcmp and memcmp share.
        .p2align 4
        .globl memcmp
memcmp:
        jmp     bcmp

        .p2align 4
        .globl bcmp
bcmp:                                    // slot 104
        mov     rax, [rip + ZELKOR_LINK + 104]
        jmp     qword ptr [rax]

        .p2align 4
        .globl __CxxFrameHandler3
__CxxFrameHandler3:                      // slot 112
        mov     rax, [rip + ZELKOR_LINK + 112]
        jmp     qword ptr [rax]

// Marks the library as using floating point; nothing reads its value.
        .data
        .p2align 2
        .globl _fltused
_fltused:
        .long   1
