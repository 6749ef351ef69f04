// Train information notices. Arrive with the notices themselves.
export function infoHTML() {
  return '';
}
