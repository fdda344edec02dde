// test_seed.js -- in the loader of the browser's test build alone (linked with --pre-js when
// MORVALTREK_TESTS is on, cmake/web.cmake), never in the site players get: the page's address may
// name the game's seed, index.html?seed=10, and the game reads it as MORVALTREK_SEED, as the
// desktop's test build reads it from its environment (game/chosen_seed_environment.cpp). Without
// it the seed is the clock's.
Module['preRun'] = [].concat(Module['preRun'] || [], function() {
  var seed = /[?&]seed=([0-9]+)(&|$)/.exec(location.search);
  if (seed) ENV['MORVALTREK_SEED'] = seed[1];
});
