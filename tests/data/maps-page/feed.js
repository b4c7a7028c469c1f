// Imitates the result list of the map page: a scrollable feed that loads the
// next batch of cards a moment after it is scrolled to its bottom, and shows
// the end-of-list block with the last batch. Like the real page, it adds cards
// in an animation frame, so a page the engine does not draw stops growing.
function startFeed(feed, cards, endBlock, batch) {
  var shown = 0, loading = false, ended = false;
  window.feedScrolls = 0;
  function more() {
    var html = '';
    var next = Math.min(cards.length, shown + batch);
    for (; shown < next; ++shown) html += cards[shown];
    if (shown >= cards.length && !ended) {
      html += endBlock;
      ended = true;
    }
    feed.insertAdjacentHTML('beforeend', html);
  }
  more();
  feed.addEventListener('scroll', function () {
    ++window.feedScrolls;
    if (loading || ended) return;
    if (feed.scrollTop + feed.clientHeight >= feed.scrollHeight - 4) {
      loading = true;
      setTimeout(function () {
        requestAnimationFrame(function () { loading = false; more(); });
      }, 100);
    }
  });
}
