// Icons. The 14 px line icons are drawn by the style sheet (class "i i-<name>"), so thousands of
// them cost nothing to parse; the product mark and the context ring are inline drawings.
export const iconHtml = (name) => `<span class="i i-${name}" aria-hidden="true"></span>`;

// The product mark: four corner brackets around a small square.
export const MARK =
  '<svg class="mark" viewBox="0 0 24 24" aria-hidden="true">' +
  '<path class="mk mk1" d="M3 9V5a2 2 0 0 1 2-2h4"/><path class="mk mk2" d="M15 3h4a2 2 0 0 1 2 2v4"/>' +
  '<path class="mk mk3" d="M21 15v4a2 2 0 0 1-2 2h-4"/><path class="mk mk4" d="M9 21H5a2 2 0 0 1-2-2v-4"/>' +
  '<rect class="mk-sq" x="9" y="9" width="6" height="6" rx="1.6"/></svg>';

export const RING =
  '<svg class="ring" width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">' +
  '<circle cx="8" cy="8" r="7" fill="none" stroke-width="2" class="ring-bg"/>' +
  '<circle cx="8" cy="8" r="7" fill="none" stroke-width="2" class="ring-fill" stroke-dasharray="0 44"/></svg>';
