// The arc map: the next five stations on a band sweeping into the distance.
// Its markup and per-frame animation arrive with the arc map itself.
export function arcHTML() {
  return '';
}

export function animate() {}
