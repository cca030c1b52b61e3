"""Prints bench/run's table: medians per log size, as ratios against the
floor and against xxd measured in the same run, then the memory figures."""
import json
import sys

ROWS = [
    ("floor", "floor: 1 MiB reads + line-end scan"),
    ("xxd", "xxd -r -p, plain hex"),
    ("python_plain", "python bytes.fromhex, plain hex"),
    ("python_strip", "python bytes.fromhex, addresses stripped"),
    ("hex_reader", "hex reader (file to image)"),
    ("image_decode", "image decode (records, payloads freed)"),
    ("import", "ImportLogs (file to stores)"),
    ("import_so", "ImportLogs, .so by a plain host, 1/process"),
    ("interface_floor", "the interface's memory work alone, 1/process"),
    ("import_dll", "ImportLogs, DLL under Wine, 1/process"),
    ("read_records", "every record through the exports"),
    ("tool_json", "tellvar report --format json"),
]


STAGES = [
    ("image", "image bytes written by the reader"),
    ("entries", "record array of the device library"),
    ("stores", "sample values the stores keep"),
]


def print_stage_floors(medians, sizes):
    """What each stage's memory costs at least: first touch of its bytes in
    4 KiB pages and with huge pages, and one heap block per payload."""
    for size in sizes:
        if ("fault_image_4k", size) not in medians:
            continue
        print(f"\nStage floors, {size} log (ms)")
        print(f"| {'stage':44} | {'4 KiB pages':>11} | {'huge pages':>10} |")
        print(f"|{'-' * 46}|{'-' * 12}:|{'-' * 11}:|")
        for key, label in STAGES:
            small = medians.get((f"fault_{key}_4k", size))
            huge = medians.get((f"fault_{key}_huge", size))
            if small is None or huge is None:
                continue
            print(f"| first touch: {label:31} | {small:11.2f} | {huge:10.2f} |")
        blocks = medians.get(("payload_blocks", size))
        trim = medians.get(("payload_trim", size))
        if blocks is not None:
            print(f"| {'payload blocks: malloc + free, one each':44} | {blocks:11.2f} | {'-':>10} |")
        if trim is not None:
            print(f"| {'malloc_trim after the payloads are freed':44} | {trim:11.2f} | {'-':>10} |")
        warm = medians.get(("fault_warm", size))
        fresh = medians.get(("fault_fresh", size))
        if warm is not None and fresh is not None:
            # Image and record array on huge pages, payload chunks and stores
            # on 4 KiB pages, all at once: in this process, then in a new one.
            print(f"| {'first touch of all of an import, this process':44} | {warm:11.2f} | {'(both)':>10} |")
            print(f"| {'the same in a new process, 1/process':44} | {fresh:11.2f} | {'(both)':>10} |")


def main(results_path, memory_path):
    with open(results_path) as f:
        results = json.load(f)
    medians = {}
    sizes = []
    for b in results["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name, size = b["run_name"].split("/")[:2]
        medians[(name, size)] = b["real_time"]  # milliseconds
        if size not in sizes:
            sizes.append(size)
    sizes.sort(key=lambda s: float(s[:-2]))
    reps = results["benchmarks"][0].get("repetitions", "?") if results["benchmarks"] else "?"
    print(f"Medians of {reps} interleaved repetitions, warm page cache.")
    for size in sizes:
        floor = medians.get(("floor", size))
        xxd = medians.get(("xxd", size))
        print(f"\n{size} log")
        print(f"| {'':44} | {'median ms':>10} | {'x floor':>8} | {'xxd / this':>10} |")
        print(f"|{'-' * 46}|{'-' * 12}:|{'-' * 9}:|{'-' * 11}:|")
        for key, label in ROWS:
            t = medians.get((key, size))
            if t is None:
                continue
            vs_floor = f"{t / floor:.2f}" if floor else "-"
            vs_xxd = f"{xxd / t:.2f}" if xxd else "-"
            print(f"| {label:44} | {t:10.2f} | {vs_floor:>8} | {vs_xxd:>10} |")
    print_stage_floors(medians, sizes)
    pairs = [(a, b) for a, b in zip(sizes, sizes[1:])]
    if pairs:
        print("\nScaling (time ratio for the log size ratio):")
        for key in ("hex_reader", "import", "read_records"):
            parts = []
            for a, b in pairs:
                ta, tb = medians.get((key, a)), medians.get((key, b))
                if ta and tb:
                    parts.append(f"{a}->{b} x{float(b[:-2]) / float(a[:-2]):.0f} size: x{tb / ta:.2f} time")
            if parts:
                print(f"  {key}: " + ", ".join(parts))

    print("\nResident memory of one import per process:")
    block = None
    rows = {}
    with open(memory_path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("== "):
                block = line[3:]
                rows[block] = {}
            elif line and block:
                k, v = line.split()
                rows[block][k] = float(v)
    print(f"| {'log':6} | {'samples':>10} | {'stores MB':>9} | {'B/sample':>8} | {'B/sample trimmed':>16} "
          f"| {'peak MB':>8} | {'image MB':>8} | {'peak / (stores+image)':>21} | {'floor at decode MB':>18} |")
    print(f"|{'-' * 8}|{'-' * 11}:|{'-' * 10}:|{'-' * 9}:|{'-' * 17}:|{'-' * 9}:|{'-' * 9}:|{'-' * 22}:|{'-' * 19}:|")
    for size, r in rows.items():
        print(f"| {size:6} | {r['samples']:10.0f} | {r['stores_rss_bytes'] / 1e6:9.1f} | {r['bytes_per_sample']:8.2f} "
              f"| {r['bytes_per_sample_after_trim']:16.2f} | {r['peak_rss_over_baseline_bytes'] / 1e6:8.1f} "
              f"| {r['image_bytes'] / 1e6:8.1f} | {r['peak_ratio']:21.3f} "
              f"| {r.get('interface_floor_bytes', 0) / 1e6:18.1f} |")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
