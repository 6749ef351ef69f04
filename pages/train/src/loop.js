// The loop map: the whole line on a racetrack. Arrives with the loop map itself.
export function loopHTML() {
  return '';
}
