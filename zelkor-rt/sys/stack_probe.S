// ___chkstk_ms: the stack probe GCC calls for frames of 4 KB and more.
// Windows commits a thread's stack one guard page at a time, so a frame that
// jumps past the guard page faults; the probe walks the pages down in order.
        .intel_syntax noprefix
        .text

// The compiler calls it with the frame size in rax and subtracts rax from rsp
// itself afterwards; we touch every 4 KB page of the new frame from the top
// down. Every register but the flags is preserved.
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

#if defined(__ELF__)
// Native test builds assemble this file too; their stack is not executable.
        .section .note.GNU-stack, "", @progbits
#endif
