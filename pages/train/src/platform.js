// The platform and door screen. Arrives with the platform screen itself.
export function platHTML() {
  return '';
}
