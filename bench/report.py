"""Turns the measurements of compare.sh into bench/results.md, the table of
targets, and the data file from which results.gp draws each tool's time on
each corpus, with the line under the chart's title that names the machine,
the version and the number of runs.

Usage: report.py WORK_FOLDER MEBIBYTES ROUNDS SLOW_ROUNDS START_ROUNDS
                 RESULTS_MD RESULTS_DAT SUBTITLE_TXT
ROUNDS, SLOW_ROUNDS and START_ROUNDS are the runs that the medians of most
measures, of envsubst, perl and unix2dos, and of start-up are taken over.
"""
import datetime
import json
import os
import re
import subprocess
import sys

(work, size_mib, rounds, slow_rounds, start_rounds, markdown_path, data_path,
 subtitle_path) = sys.argv[1:9]


def runs(name):
    """The medians of each command of one run: (wall, cpu, peak KiB)."""
    with open(f"{work}/{name}.txt") as file:
        return [tuple(float(field) for field in line.split())
                for line in file]


def seconds(value):
    return f"{value * 1000:.1f} ms" if value < 1 else f"{value:.3f} s"


def kib(value):
    return f"{value / 1024:.2f} MiB"


WALL, CPU, PEAK = 0, 1, 2
rows = []  # (measure, against, ours, theirs, ratio, target or None)


def add(measure, against, ours, theirs, target, show=seconds):
    rows.append((measure, against, show(ours), show(theirs), ours / theirs,
                 target))


size = f"{size_mib} MiB"
crlf, mixed, dense = runs("crlf"), runs("mixed"), runs("dense")
add(f"plain text, CR LF lines ({size})", "cat", crlf[1][WALL], crlf[0][WALL],
    1.1)
add(f"plain text, LF and CR LF lines ({size})", "cat", mixed[1][WALL],
    mixed[0][WALL], 1.4)
add(f"reference-dense template ({size})",
    "pctswap on the same text without references", dense[1][WALL],
    dense[0][WALL], 1.3)
add(f"reference-dense template ({size})", "cat on the same file",
    dense[1][WALL], dense[2][WALL], 1.0)
lone = runs("lone")
add(f"lone percent signs before a space on one line in five, a reference on "
    f"another ({size})", "cat", lone[1][WALL], lone[0][WALL], None)
envsubst, perl, unix2dos = runs("envsubst"), runs("perl"), runs("unix2dos")
add(f"reference-dense template ({size})", "envsubst on its ${NAME} twin",
    envsubst[1][WALL], envsubst[0][WALL], 0.2)
add(f"reference-dense template ({size})",
    "perl one-liner, the same expansion and CR LF", perl[1][WALL],
    perl[0][WALL], 0.05)
add(f"plain text, LF and CR LF lines ({size})", "unix2dos",
    unix2dos[1][WALL], unix2dos[0][WALL], 0.12)
distinct = runs("distinct")
add("references to different undefined names, C.UTF-8, each a lookup",
    "pctswap on the same text without percent signs", distinct[1][WALL],
    distinct[0][WALL], 3.5)
numbered, empty = runs("lines"), runs("empty_lines")
add("short lines: the numbers 1 to 20 million (169 MB at 256 MiB)", "cat",
    numbered[1][WALL], numbered[0][WALL], 1.2)
add(f"nothing but LFs ({int(size_mib) // 4} MiB)", "cat", empty[1][WALL],
    empty[0][WALL], 2.5)
# The first command saw no more variables, the second one more, named with
# eight characters like the references, which makes every reference a
# lookup; the others 10,000 more of one shape each.
shapes = runs("shapes")
none, one = shapes[0], shapes[1]
for shape, times in zip(["numbered", "of one prefix", "of one suffix",
                         "of random names"], shapes[2:]):
    add(f"references to different undefined names, 10,000 more variables "
        f"{shape}", "the same with one more variable", times[WALL],
        one[WALL], 1.3)
add("references to different undefined names, one more variable of eight "
    "characters", "the same without it, where no name is looked up",
    one[WALL], none[WALL], None)
twins = runs("twins")
add("first lookup, two 30 KB case twins of \"=\" in the environment",
    "the same with the second twin renamed", twins[1][WALL], twins[0][WALL], 2)
head = runs("head")
add("1 KiB template, processor time", "cat", head[1][CPU], head[0][CPU], 1.1)
extra = runs("extra_env")
add(f"reference-dense template ({size}), 10,000 more variables",
    "the same without them", extra[1][WALL], extra[0][WALL], 1.2)

long_env = runs("long_env")
add("peak memory, fifteen 120 KB entries of \"=\"",
    "cat given the same environment", long_env[1][PEAK], long_env[0][PEAK],
    1.5, show=kib)
memory = [("reference-dense template", dense[1], dense[2]),
          ("plain text, LF and CR LF lines", mixed[1], mixed[0]),
          ("plain text, CR LF lines", crlf[1], crlf[0]),
          ("1 KiB template", head[1], head[0]),
          ("64 MiB unterminated reference", *reversed(runs("unterminated"))),
          ("reference-dense template, 10,000 more variables",
           *reversed(runs("extra_env_memory")))]
for corpus, ours, cats in memory:
    add(f"peak memory, {corpus}", "cat on the same input", ours[PEAK],
        cats[PEAK], 1.0, show=kib)


def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo") as file:
        for line in file:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return f"{model}, {os.cpu_count()} cores"


def commit():
    return subprocess.run(["git", "rev-parse", "--short", "HEAD"],
                          capture_output=True, text=True).stdout.strip()


def version():
    with open("CMakeLists.txt") as file:
        return re.search(r"project\(pctswap VERSION ([0-9.]+)",
                         file.read()).group(1)


lines = [
    f"Measured {datetime.date.today()} on {machine()}, pctswap at commit "
    f"{commit()}. Times are wall times with the output read through a pipe, "
    "medians of one run that takes the two commands in turn.",
    "",
    "| measure | against | pctswap | against | ratio | target | met? |",
    "|---|---|---|---|---|---|---|",
]
for measure, against, ours, theirs, ratio, target in rows:
    if target is None:
        lines.append(f"| {measure} | {against} | {ours} | {theirs} | "
                     f"{ratio:.3f} | | |")
        continue
    met = "yes" if ratio <= target else "**no**"
    lines.append(f"| {measure} | {against} | {ours} | {theirs} | "
                 f"{ratio:.3f} | at most {target:g} | {met} |")

# The core in-process, against its own targets.
core_targets = {"BM_PlainCrLf": ("plain text, CR LF lines", 8000),
                "BM_PlainLf": ("plain text, LF lines", 4000),
                "BM_Dense": ("reference-dense template", 1500)}
with open(f"{work}/core.json") as file:
    core = json.load(file)
lines += [
    "",
    "The core in-process (Google Benchmark), input bytes per second:",
    "",
    "| benchmark | throughput | target | met? |",
    "|---|---|---|---|",
]
for benchmark in core["benchmarks"]:
    rate = benchmark["bytes_per_second"] / 1e6
    name = benchmark["name"]
    if name in core_targets:
        label, target = core_targets[name]
        met = "yes" if rate >= target else "**no**"
        lines.append(f"| {name} ({label}) | {rate:,.0f} MB/s | "
                     f"at least {target:,} MB/s | {met} |")
    else:
        lines.append(f"| {name} | {rate:,.0f} MB/s | | |")

# What a reference adds to the time of the text around it, in-process: the
# template against the same text without references.
times = {b["name"]: b["cpu_time"] for b in core["benchmarks"]}
dense_run = next(b for b in core["benchmarks"] if b["name"] == "BM_Dense")
if "BM_Plain" in times and "references" in dense_run:
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[dense_run["time_unit"]]
    per_reference = ((times["BM_Dense"] - times["BM_Plain"]) * scale /
                     dense_run["references"])
    met = "yes" if per_reference <= 6 else "**no**"
    lines += ["", "What each reference adds, in-process (BM_Dense against "
              "BM_Plain, the same text without references):", "",
              "| measure | value | target | met? |", "|---|---|---|---|",
              f"| time per reference | {per_reference:.1f} ns | at most 6 ns "
              f"| {met} |"]

with open(markdown_path, "w") as file:
    file.write("\n".join(lines) + "\n")

# The chart: each tool's wall time on each corpus, in milliseconds, with its
# throughput on the bar, and the processor time that each takes to start and
# expand the 1 KiB template; "-" where a tool does not do that job.
tools = ["pctswap", "cat", "envsubst", "perl", "unix2dos"]
corpora = [
    ("template with references",
     {"pctswap": dense[1], "cat": dense[2], "envsubst": envsubst[0],
      "perl": perl[0]}),
    ("plain text, LF and CR LF lines",
     {"pctswap": mixed[1], "cat": mixed[0], "unix2dos": unix2dos[0]}),
    ("plain text, CR LF lines", {"pctswap": crlf[1], "cat": crlf[0]}),
]
with open(data_path, "w") as file:
    file.write("corpus " + " ".join(f"{tool} {tool}_label" for tool in tools)
               + "\n")
    for corpus, times in corpora:
        cells = [f'{times[tool][WALL] * 1000:.1f} '
                 f'"{int(size_mib) / times[tool][WALL]:,.0f}\\nMiB/s"'
                 if tool in times else "- -" for tool in tools]
        file.write(f'"{corpus}" ' + " ".join(cells) + "\n")
    # head: cat, pctswap, perl, envsubst (see compare.sh).
    start = {"cat": head[0], "pctswap": head[1], "perl": head[2],
             "envsubst": head[3]}
    cells = [f'{start[tool][CPU] * 1000:.2f} '
             f'"{start[tool][CPU] * 1000:.2f}\\nms"'
             if tool in start else "- -" for tool in tools]
    file.write('"start-up: 1 KiB template, processor time" '
               + " ".join(cells) + "\n")

with open(subtitle_path, "w") as file:
    file.write(f"{machine()}; pctswap {version()} at {commit()}; medians of "
               f"{rounds} runs, {slow_rounds} for envsubst, perl and "
               f"unix2dos, {start_rounds} for start-up\n")
