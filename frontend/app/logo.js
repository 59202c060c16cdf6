// The application's mark: a rounded square with the letter Z drawn as one stroke.
const SVG = 'http://www.w3.org/2000/svg';

export function appLogo(size = 56) {
  const svg = document.createElementNS(SVG, 'svg');
  for (const [name, value] of Object.entries({
    viewBox: '0 0 48 48', width: String(size), height: String(size), class: 'app-logo', 'aria-hidden': 'true',
  })) {
    svg.setAttribute(name, value);
  }
  const plate = document.createElementNS(SVG, 'rect');
  for (const [name, value] of Object.entries({ x: '2', y: '2', width: '44', height: '44', rx: '12', fill: 'var(--accent)' })) {
    plate.setAttribute(name, value);
  }
  const mark = document.createElementNS(SVG, 'path');
  for (const [name, value] of Object.entries({
    d: 'M15 15h18L15 33h18', fill: 'none', stroke: 'var(--bg)', 'stroke-width': '4',
    'stroke-linecap': 'round', 'stroke-linejoin': 'round',
  })) {
    mark.setAttribute(name, value);
  }
  svg.append(plate, mark);
  return svg;
}
