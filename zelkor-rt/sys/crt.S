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

// Stack probe for frames of 4 KB and more. The compiler calls it with the
// frame size in rax and subtracts rax from rsp itself afterwards; we touch
// every 4 KB page of the new frame from the top down so the guard page grows
// the stack in order. Every register but the flags is preserved.
        .p2align 4
        .globl ___chkstk_ms
___chkstk_ms:
        push    rcx
        push    rax
        lea     rcx, [rsp + 24]          // the caller's rsp before its call
        cmp     rax, 0x1000
        jb      2f
1:      sub     rcx, 0x1000
        or      qword ptr [rcx], 0
        sub     rax, 0x1000
        cmp     rax, 0x1000
        ja      1b
2:      sub     rcx, rax
        or      qword ptr [rcx], 0
        pop     rax
        pop     rcx
        ret

// Marks the library as using floating point; nothing reads its value.
        .data
        .p2align 2
        .globl _fltused
_fltused:
        .long   1
