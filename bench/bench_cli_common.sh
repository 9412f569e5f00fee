# Shared by the bench_cli_*.sh scripts: median wall time of commands, by hyperfine when
# installed, else a loop over `date +%s%N`. Source it; then `time_median NAME CMD...`.
runs=${QUORVEL_BENCH_RUNS:-5}

# Prints "NAME <median seconds>" and leaves the median in $median.
time_median() {
  name=$1
  shift
  if command -v hyperfine > /dev/null 2>&1; then
    json=$(mktemp)
    hyperfine --style none --warmup 1 --runs "$runs" --export-json "$json" -- "$*" > /dev/null
    median=$(python3 -c 'import json,sys; print("%.3f" % json.load(open(sys.argv[1]))["results"][0]["median"])' "$json")
    rm -f "$json"
  else
    times=""
    i=0
    while [ $i -lt "$runs" ]; do
      t0=$(date +%s%N)
      sh -c "$*" > /dev/null 2>&1
      t1=$(date +%s%N)
      times="$times $(( (t1 - t0) / 1000000 ))"
      i=$((i + 1))
    done
    median=$(echo $times | tr ' ' '\n' | sort -n | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]/1000}')
  fi
  printf '%-34s %8.3f s (median of %d)\n' "$name" "$median" "$runs"
}
