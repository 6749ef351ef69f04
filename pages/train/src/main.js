// Entry of the train page.
import { start } from './frame.js';

start();
