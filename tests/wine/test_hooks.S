# Stand-in hooks for the harness's own tests: one that passes the call on as
# a hook must, and one for each way of breaking the calling convention the
# harness must notice.
        .intel_syntax noprefix
        .text

        .globl test_hook_pass
test_hook_pass:
        jmp qword ptr [rip+test_hook_target]

        .globl test_hook_clobber_rdx
test_hook_clobber_rdx:
        xor edx, edx
        jmp qword ptr [rip+test_hook_target]

        .globl test_hook_clobber_xmm2
test_hook_clobber_xmm2:
        xorps xmm2, xmm2
        jmp qword ptr [rip+test_hook_target]

        .globl test_hook_clobber_xmm1_high
test_hook_clobber_xmm1_high:
        movq xmm1, xmm1
        jmp qword ptr [rip+test_hook_target]

        .globl test_hook_clobber_rbx
test_hook_clobber_rbx:
        xor ebx, ebx
        jmp qword ptr [rip+test_hook_target]

        .globl test_hook_clobber_r12
test_hook_clobber_r12:
        xor r12d, r12d
        jmp qword ptr [rip+test_hook_target]

        .globl test_hook_calls
test_hook_calls:
        sub rsp, 40
        call qword ptr [rip+test_hook_target]
        add rsp, 40
        ret

        .globl test_hook_skips
test_hook_skips:
        mov eax, 0x1234
        ret

        .data
        .globl test_hook_target
test_hook_target:
        .quad 0
