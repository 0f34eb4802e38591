"""Turns the measurements of compare.sh into bench/results.md, a Markdown
table, and the data file that results.gp draws.

Usage: report.py WORK_FOLDER MEBIBYTES RESULTS_MD RESULTS_DAT
"""
import datetime
import json
import os
import subprocess
import sys

work, size_mib, markdown_path, data_path = sys.argv[1:5]


def medians(name):
    with open(f"{work}/{name}.json") as file:
        peer, ours = json.load(file)["results"]
    return ours["median"], peer["median"]


def seconds(value):
    return f"{value * 1000:.1f} ms" if value < 1 else f"{value:.3f} s"


def kib(value):
    return f"{value / 1024:.2f} MiB"


rows = []  # (measure, peer, ours, peer's, ratio, target, short label)


def add(measure, peer, ours, theirs, target, label, show=seconds):
    rows.append((measure, peer, show(ours), show(theirs), ours / theirs,
                 target, label))


size = f"{size_mib} MiB"
add(f"reference-dense corpus ({size}), wall time",
    "envsubst on the ${NAME} variant", *medians("envsubst"), 0.25,
    "dense vs envsubst")
add(f"reference-dense corpus ({size}), wall time",
    "perl one-liner, same expansion and CR LF", *medians("perl"), 0.05,
    "dense vs perl")
add(f"plain corpus ({size}), wall time", "unix2dos", *medians("unix2dos"),
    0.15, "plain vs unix2dos")
add(f"plain corpus ({size}), wall time, output through a pipe", "cat",
    *medians("cat_pipe"), 1.3, "plain piped vs cat")

with open(f"{work}/cpu_time.txt") as file:
    cat_cpu, our_cpu = (float(line) for line in file)
add("1 KiB template, cpu time (median of 2000)", "cat", our_cpu, cat_cpu, 1.2,
    "1 KiB cpu vs cat")

rss = dict(line.split() for line in open(f"{work}/rss.txt"))
cat_rss = float(rss["cat"])
for corpus, label in [("dense", "reference-dense corpus"),
                      ("plain", "plain corpus"), ("head", "1 KiB template"),
                      ("unterminated", "64 MiB unterminated reference")]:
    add(f"peak resident memory, {label}", f"cat on the {size} corpus",
        float(rss[corpus]), cat_rss, 1.0, f"memory, {corpus}", show=kib)
# The 10,000 variables take room in every process that is given them, so
# cat is given them too.
add("peak resident memory, reference-dense corpus, 10,000 more variables",
    f"cat on the {size} corpus, 10,000 more variables",
    float(rss["extra_env"]), float(rss["cat_extra_env"]), 1.0,
    "memory, 10k variables", show=kib)

with_extra, without = medians("extra_env")
add("reference-dense corpus with 10,000 more variables, wall time",
    "the same run without them", with_extra, without, 1.5,
    "time, 10k variables")

def machine():
    model = "unknown processor"
    with open("/proc/cpuinfo") as file:
        for line in file:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    return (f"Measured {datetime.date.today()} on {model}, "
            f"{os.cpu_count()} cores, pctswap at commit {commit}.")


lines = [
    machine(),
    "",
    "| measure | peer | pctswap | peer time | ratio | target | met? |",
    "|---|---|---|---|---|---|---|",
]
for measure, peer, ours, theirs, ratio, target, _ in rows:
    met = "yes" if ratio <= target else "**no**"
    lines.append(f"| {measure} | {peer} | {ours} | {theirs} | {ratio:.3f} |"
                 f" at most {target:g} | {met} |")

with open(f"{work}/core.json") as file:
    core = json.load(file)
lines += [
    "",
    "Core in-process (Google Benchmark, input bytes per second):",
    "",
    "| benchmark | throughput |",
    "|---|---|",
]
for benchmark in core["benchmarks"]:
    rate = benchmark["bytes_per_second"] / (1 << 20)
    lines.append(f"| {benchmark['name']} | {rate:,.0f} MiB/s |")

with open(markdown_path, "w") as file:
    file.write("\n".join(lines) + "\n")

# One bar per measure: the ratio as a share of its target, so that every bar
# at or below 1 is a target met.
with open(data_path, "w") as file:
    for *_, ratio, target, label in rows:
        colour = 0x3B75AF if ratio <= target else 0xC0392B
        file.write(f'"{label}" {ratio / target:.4f} {colour}\n')
