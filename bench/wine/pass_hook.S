# A hook that only passes the call on to the game's handler, as every hook
# must: timing it gives the harness's own share of a hook call.
        .intel_syntax noprefix
        .text

        .globl bench_hook_pass
bench_hook_pass:
        jmp qword ptr [rip+bench_hook_target]

        .data
        .globl bench_hook_target
bench_hook_target:
        .quad 0
