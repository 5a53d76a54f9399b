#!/usr/bin/env python3
"""The one table at the end of `make bench`: every figure of the run, with its
goal where the code is built to one and whether this run met it.

    bench/summary.py RESULTS WINE_LOG [--before RESULTS WINE_LOG]

RESULTS is the folder bench/run.sh fills ({program}.json from the programs on
Google Benchmark, {program}.txt from every program); WINE_LOG the log of
bench/wine_bench.sh. With --before, a second run's figures (an older tree's,
run the same way) stand in a column beside this run's.

Goals are bounds on one figure, or on a ratio of two figures of the same run,
never a time measured in another run. Exits 1 when a benchmark reported an
error (Google Benchmark's error_occurred), a program failed, a figure a goal
names is missing, or the Wine benchmark did not finish; the table is printed
first either way. A goal not met is told in the table and fails nothing: the
machine is shared and timings vary.
"""

import json
import os
import re
import sys

# [SECTION] Goals
# (figure, bound, at_most, why). A figure is "program/name" for a time, or
# "program/name:counter", or a ratio "A / B" or difference "A - B" of two.
# Times are compared in ns; counters in their own unit.
GOALS = [
    ("wine_bench/hook_idle_call foreground, in key reads", 20, True,
     "the idle input hook, game in front, in key reads' worth"),
    ("wine_bench/hook_idle_call foreground, keys in use, in key reads", 20, True,
     "the same through the probe's hook, beside its tick as before"),
    ("bench_settings/BM_CompleteSettings/92:time_per_key", 0.4e-6, True,
     "settings completion per key"),
    ("bench_settings/BM_CompleteSettings/1024:time_per_key", 0.4e-6, True,
     "settings completion per key"),
    ("bench_settings/BM_CompleteSettings/5950:time_per_key", 0.4e-6, True,
     "settings completion per key, the 64 KiB file"),
    ("bench_settings/BM_LoadsOfAStart/1 / bench_settings/BM_CompleteSettings/5950", 1.25, True,
     "the two loads of a start cost one completion: the file read once"),
    ("bench_tick/BM_MenuStepOpen", 1000, True, "an open menu with nothing pressed, the menu step"),
    ("bench_tick/BM_TickMenuOpenNoReads - bench_tick/BM_IdleTickNoKeyboard", 1000, True,
     "what an open menu with nothing pressed adds to the tick"),
    ("bench_tick/BM_IdleTickNoKeyboard", 2000, True, "the idle tick without the keyboard read"),
    ("bench_tick/BM_IdleTick:tick_without_keyboard_ns", 2000, True,
     "the idle tick less its keyboard read"),
    ("bench_tick/BM_IdleTickKeepingPlayerSettings/iterations:15:keeping_over_idle_ns", 500, True,
     "invincibility and a weapon-slot limit set again every frame: what they add to the idle tick"),
    ("bench_menu_draw/BM_UnchangedFrame", 2000, True, "an open menu's drawing, nothing changed"),
    ("bench_mod_menu/BM_ModMenuIdleFrame", 1000, True,
     "the mod's open menu, nothing pressed or changed: its watch, one snapshot, one comparison"),
    ("bench_mod_menu/BM_ModMenuIdleFrame:movie_calls_per_frame", 0, True,
     "the same calls the movie never"),
    ("bench_mod_menu/BM_ModMenuStateChange:movie_calls_per_frame", 1, True,
     "a change of what the page shows each frame: one build and one movie call a frame"),
    ("bench_events/BM_IdleTickWithEventHandlers/iterations:15:game_events_over_idle_ns", 2000, True,
     "game-event handlers and no entity handler: what they add to the idle tick"),
    ("bench_events/BM_IdleTickWithEventHandlers/iterations:15:entities_over_idle_ns", 50000, True,
     "entity handlers over five full pools: what the scan adds to the idle tick"),
    ("bench_encode/encode_png/avx512 3840x2160:ratio", 1.25, True, "PNG at 4K over a memcpy of the file"),
    ("bench_encode/encode_png/avx512 1920x1080:ratio", 1.25, True, "PNG at 1080p over a memcpy"),
    ("bench_encode/encode_png/avx2_vpclmul 3840x2160:ratio", 1.40, True,
     "PNG at 4K on AVX2 and VPCLMULQDQ over a memcpy"),
    ("bench_encode/encode_png/avx2_vpclmul 1920x1080:ratio", 1.40, True,
     "PNG at 1080p on AVX2 and VPCLMULQDQ over a memcpy"),
    ("bench_speech/still", 20000, True, "the speech step, 16 lines on screen, nothing moving"),
    ("bench_speech/moving", 20000, True, "the speech step, 16 lines on screen, the camera moving"),
    ("bench_speech/still:movie_calls_per_frame", 0, True, "no movie call while nothing moves"),
    ("bench_speech/long still", 20000, True, "the speech step, 16 long wrapped lines, nothing moving"),
    ("bench_speech/long moving", 20000, True, "the speech step, 16 long wrapped lines, the camera moving"),
    ("bench_encode/libpng_level0 3840x2160 / bench_encode/encode_png 3840x2160", 10, False,
     "PNG at 4K against libpng at level 0, times faster"),
    ("bench_encode/libpng_level0 1920x1080 / bench_encode/encode_png 1920x1080", 10, False,
     "PNG at 1080p against libpng at level 0, times faster"),
]

# [SECTION] Reading the results


class Run:
    """The figures of one run: name -> (value, unit); times in ns."""

    def __init__(self):
        self.figures = {}
        self.order = []
        self.errors = []

    def add(self, name, value, unit):
        if name not in self.figures:
            self.order.append(name)
        self.figures[name] = (value, unit)


TIME_UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def counter_unit(name):
    if name.endswith("_ns"):
        return "ns"
    if name.startswith("time_per_") or name.startswith("per_"):
        return "s"
    return ""


def read_google_benchmark(run, program, path):
    with open(path) as f:
        data = json.load(f)
    for b in data.get("benchmarks", []):
        name = program + "/" + b["name"]
        if b.get("error_occurred"):
            run.errors.append("%s: %s" % (name, b.get("error_message", "error")))
            continue
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "BigO":
                run.add(name, b.get("real_coefficient", 0.0), b.get("big_o", ""))
            continue
        run.add(name, b["real_time"] * TIME_UNITS[b.get("time_unit", "ns")], "ns")
        skip = {"name", "family_index", "per_family_instance_index", "run_name", "run_type",
                "repetitions", "repetition_index", "threads", "iterations", "real_time",
                "cpu_time", "time_unit", "label", "aggregate_name", "error_occurred",
                "error_message", "big_o", "real_coefficient", "cpu_coefficient", "rms"}
        for key, value in b.items():
            if key not in skip and isinstance(value, (int, float)):
                run.add(name + ":" + key, float(value), counter_unit(key))


# bench_encode: "{name} {W}x{H} {ms} ms {GB/s} GB/s {ratio}x".
ENCODE_LINE = re.compile(r"^(\S+) (\d+x\d+) ([0-9.]+) ms ([0-9.]+) GB/s ([0-9.]+)x$")


def read_encode(run, program, path):
    with open(path) as f:
        for line in f:
            m = ENCODE_LINE.match(line.strip())
            if not m:
                continue
            name = "%s/%s %s" % (program, m.group(1), m.group(2))
            run.add(name, float(m.group(3)) * 1e6, "ns")
            run.add(name + ":ratio", float(m.group(5)), "x")


# bench_speech: "bench_speech: {case} {us} us/frame, {n} items on screen, {m} movie
# calls in {frames} frames".
SPEECH_LINE = re.compile(
    r"^bench_speech: (.+?) +([0-9.]+) us/frame, \d+ items on screen, (\d+) movie calls in (\d+) frames$")


def read_speech(run, program, path):
    with open(path) as f:
        for line in f:
            m = SPEECH_LINE.match(line.strip())
            if not m:
                continue
            name = "%s/%s" % (program, m.group(1))
            run.add(name, float(m.group(2)) * 1e3, "ns")
            run.add(name + ":movie_calls_per_frame", int(m.group(3)) / int(m.group(4)), "")


# wine_bench: "{name} {value} {unit} (median of {n}[; note])".
WINE_LINE = re.compile(r"^(.+?) (-?[0-9.]+) (us|ms|key reads) \(median of \d+.*\)$")


def read_wine(run, path):
    if not os.path.exists(path):
        run.errors.append("wine_bench: no log at " + path)
        return
    done = False
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if line.startswith("wine_bench: FAILED"):
                run.errors.append(line)
            if line.startswith("wine_bench: done (all figures measured)"):
                done = True
            m = WINE_LINE.match(line)
            if not m:
                continue
            value, unit = float(m.group(2)), m.group(3)
            if unit in TIME_UNITS:
                run.add("wine_bench/" + m.group(1), value * TIME_UNITS[unit], "ns")
            else:
                run.add("wine_bench/" + m.group(1), value, unit)
    if not done:
        run.errors.append("wine_bench: the run did not finish its work")


def read_run(results, wine_log):
    run = Run()
    names = sorted(os.listdir(results)) if os.path.isdir(results) else []
    if not names:
        run.errors.append("no results in " + results)
    for entry in names:
        program, kind = os.path.splitext(entry)
        path = os.path.join(results, entry)
        if kind == ".failed":
            run.errors.append(program + ": the program failed")
        elif kind == ".json":
            read_google_benchmark(run, program, path)
        elif kind == ".txt" and program == "bench_speech":
            read_speech(run, program, path)
        elif kind == ".txt" and not os.path.exists(os.path.join(results, program + ".json")):
            read_encode(run, program, path)
    read_wine(run, wine_log)
    return run


# [SECTION] Goals against a run


def value_of(run, figure):
    """A figure's value, or of a ratio or difference of two; None if missing."""
    for op in (" / ", " - "):
        if op in figure:
            a, b = (value_of(run, part) for part in figure.split(op))
            if a is None or b is None or (op == " / " and b == 0):
                return None
            return a / b if op == " / " else a - b
    entry = run.figures.get(figure)
    return entry[0] if entry else None


def unit_of(run, figure):
    if " / " in figure:
        return "x"
    entry = run.figures.get(figure.split(" - ")[0])
    return entry[1] if entry else ""


def shown(value, unit):
    if value is None:
        return "-"
    if unit == "ns":
        for name, scale in (("ms", 1e6), ("us", 1e3)):
            if abs(value) >= scale:
                return "%.3g %s" % (value / scale, name)
        return "%.3g ns" % value
    if unit == "s":
        return shown(value * 1e9, "ns")
    if unit == "x":
        return "%.2fx" % value
    return ("%.3g %s" % (value, unit)).strip()


def goal_text(bound, at_most, unit):
    return ("<= " if at_most else ">= ") + shown(float(bound), unit)


# [SECTION] The table


def main(argv):
    args = argv[1:]
    before = None
    if "--before" in args:
        i = args.index("--before")
        before = read_run(args[i + 1], args[i + 2])
        args = args[:i] + args[i + 3:]
    if len(args) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    now = read_run(args[0], args[1])

    goals = {figure: (bound, at_most, why) for figure, bound, at_most, why in GOALS}
    rows = []
    missing = []
    names = list(now.order) + [g[0] for g in GOALS if g[0] not in now.figures]
    for figure in names:
        value = value_of(now, figure)
        unit = unit_of(now, figure)
        goal, met = "-", "-"
        if figure in goals:
            bound, at_most, why = goals[figure]
            goal = goal_text(bound, at_most, unit)
            if value is None:
                met = "not measured"
                if not figure.startswith("bench_encode/encode_png/"):
                    missing.append(figure)
            else:
                met = "yes" if (value <= bound if at_most else value >= bound) else "no"
        row = [figure, shown(value, unit)]
        if before:
            row.insert(1, shown(value_of(before, figure), unit))
        rows.append(row + [goal, met])

    header = ["figure", "value", "goal", "met"]
    if before:
        header = ["figure", "before", "now", "goal", "met"]
    widths = [max(len(r[i]) for r in rows + [header]) for i in range(len(header))]
    line = "  ".join("%-*s" % (widths[i], header[i]) for i in range(len(header)))
    print("== the figures of this run" + (" beside the run before" if before else ""))
    print(line)
    print("-" * len(line))
    for r in rows:
        print("  ".join("%-*s" % (widths[i], r[i]) for i in range(len(r))).rstrip())
    met = sum(1 for r in rows if r[-1] == "yes")
    judged = sum(1 for r in rows if r[-1] in ("yes", "no"))
    print("goals met: %d of %d measured" % (met, judged))

    failures = now.errors + ["a goal's figure is missing: " + f for f in missing]
    for failure in failures:
        print("bench: FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
