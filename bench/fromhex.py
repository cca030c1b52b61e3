# Python's own hex conversion, timed inside the interpreter so that its
# start-up is left out: "plain" reads hex digits alone, "strip" must first cut
# each line of the log form down to its digit groups.
import sys
import time

mode, path = sys.argv[1], sys.argv[2]
start = time.perf_counter()
with open(path, "rb") as f:
    text = f.read()
if mode == "plain":
    data = bytes.fromhex(text.decode("ascii"))
else:
    # "AAAAAAAA: " then "XX " groups up to the text column.
    def groups(line):
        end = line.find("(", 10)
        return line[10:end] if end >= 0 else line[10:]
    data = bytes.fromhex("".join(groups(line) for line in text.decode("latin-1").splitlines()))
elapsed = time.perf_counter() - start
print(f"{elapsed:.6f} {len(data)}")
