# The task corpus's one table, read by bench/tasks/run and bench/tasks/instr
# (sourced, not run): the tasks in table order, each one's arguments at full
# size and with --quick, where IN/ stands for the folder of input files that
# gen.py writes, and the tasks also timed on the term machine.
tasks=(sieve editdist wc csv parse msort matmul base64 histogram concat edigits grep
  queens bintree heapsort words calc esum harmonic stack textchain lcs msortint nbody gapbuf floyd mandel)
declare -A full=(
  [sieve]=2000000 [editdist]=1000 [wc]=IN/words.txt [csv]=IN/data.csv
  [parse]=IN/numbers.txt [msort]=IN/keys.txt [matmul]=130 [base64]=IN/b64.bin
  [histogram]=IN/bytes.bin [concat]=2000000 [edigits]=1500
  [grep]="IN/haystack.txt needle"
  [queens]=10 [bintree]=15 [heapsort]=150000 [words]=IN/prose.txt [calc]=IN/exprs.txt
  [esum]=50000 [harmonic]=2000 [stack]=200000 [textchain]=1000000 [lcs]=2000 [msortint]=IN/ints.txt
  [nbody]=25000 [gapbuf]="IN/words.txt 65000" [floyd]=180 [mandel]=1000
)
declare -A small=(
  [sieve]=20000 [editdist]=100 [matmul]=13 [concat]=20000 [edigits]=150
  [queens]=6 [bintree]=8 [heapsort]=1500 [esum]=500 [harmonic]=100 [stack]=2000 [textchain]=10000 [lcs]=200
  [nbody]=250 [gapbuf]="IN/words.txt 650" [floyd]=18 [mandel]=100
)
declare -A on_term=([sieve]=1 [histogram]=1 [grep]=1 [parse]=1)

# The arguments of TASK, one a line, with IN/ made the folder INPUTS; QUICK
# is 1 for the small sizes.
arguments_of() {
  local task=$1 inputs=$2 quick=$3 text word
  text=${full[$task]}
  [ "$quick" = 1 ] && [ -n "${small[$task]:-}" ] && text=${small[$task]}
  for word in $text; do echo "${word/#IN\//$inputs/}"; done
}
