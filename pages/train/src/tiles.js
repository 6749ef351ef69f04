// A canvas cut into tiles: a picture painted bit by bit, where each change touches only the
// tiles under it, so whatever an engine copies or hands on for a changed canvas is one small
// tile rather than the whole body.
//
// Tiles lie on whole canvas pixels of the body and overlap their neighbours by a pixel, so
// the two pictures of a seam are the same and blend to the same colour.

const TILE = 200;
const OVERLAP = 1;

// Tiles in holder (an element placed at the body's top left) covering box { left, top,
// right, bottom } (body pixels), each with pixelScale device pixels per body pixel.
export function makeTiles(holder, box, pixelScale) {
  const tiles = [];
  for (let top = Math.floor(box.top / TILE) * TILE; top < box.bottom; top += TILE) {
    for (let left = Math.floor(box.left / TILE) * TILE; left < box.right; left += TILE) {
      const x0 = Math.max(box.left, left - OVERLAP);
      const y0 = Math.max(box.top, top - OVERLAP);
      const x1 = Math.min(box.right, left + TILE + OVERLAP);
      const y1 = Math.min(box.bottom, top + TILE + OVERLAP);
      const canvas = document.createElement('canvas');
      canvas.className = 'tile';
      canvas.width = Math.max(1, Math.ceil((x1 - x0) * pixelScale));
      canvas.height = Math.max(1, Math.ceil((y1 - y0) * pixelScale));
      canvas.style.cssText = `left:${x0}px;top:${y0}px;width:${x1 - x0}px;height:${y1 - y0}px`;
      const ctx = canvas.getContext('2d');
      // Drawing is in body pixels.
      const sx = canvas.width / (x1 - x0);
      const sy = canvas.height / (y1 - y0);
      ctx.setTransform(sx, 0, 0, sy, -x0 * sx, -y0 * sy);
      tiles.push({ ctx, left: x0, top: y0, right: x1, bottom: y1 });
    }
  }
  holder.replaceChildren(...tiles.map((t) => t.ctx.canvas));
  return tiles;
}

// Runs draw(ctx) on every tile that box (body pixels) reaches.
export function paintTiles(tiles, box, draw) {
  for (const t of tiles) {
    if (t.right <= box.left || t.left >= box.right || t.bottom <= box.top || t.top >= box.bottom) continue;
    draw(t.ctx);
  }
}

export function clearTiles(tiles) {
  for (const t of tiles) t.ctx.clearRect(t.left, t.top, t.right - t.left, t.bottom - t.top);
}
