// Records a page's long tasks (main-thread tasks over 50 ms) from its very
// start: window.quarvisLongTasks holds their durations in ms. Takes a page
// or a browser context (every page it opens).
export async function watchLongTasks(page) {
  await page.addInitScript(() => {
    window.quarvisLongTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.quarvisLongTasks.push(entry.duration);
    }).observe({ type: "longtask", buffered: true });
  });
}
