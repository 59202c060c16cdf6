// One line per figure, in the form the table of bench/README.md takes, so that `bench/all.sh`
// can gather the lines of every benchmark into one table. `higherIsBetter` says which way the
// goal points: a rate is at least its goal times the baseline, a time or a size at most.
export function reportRow({ name, figure, baseline, ratio, goal, higherIsBetter = true }) {
  const met = goal === undefined ? '' : (higherIsBetter ? ratio >= goal : ratio <= goal) ? 'yes' : 'no';
  const goalText = goal === undefined ? '' : `${higherIsBetter ? '≥' : '≤'} ${goal} ×`;
  console.log(`| ${name} | ${figure} | ${baseline} | ${ratio.toFixed(2)} × | ${goalText} | ${met} |`);
}
