// The transfer list and the transfer marks. Arrives with the rotation.
export function xferHTML() {
  return '';
}
